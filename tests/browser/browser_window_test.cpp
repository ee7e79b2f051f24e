/*
 * Tests BrowserWindow with gtest: the launch-token check, the refusals when the token is missing
 * or wrong, loading a page with its caption and link address from the arguments, and the tool-bar
 * actions against pages served by a local HttpServer. Shown collects the window's warnings through
 * the Warn callback, so tests can check their text and number.
 */
#include "browser/browser_window.h"
#include "integration/page_view.h"
#include "integration/settings_file.h"
#include "support/http_server.h"
#include "support/temp_home.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace newsvane;
using newsvane::test::HttpServer;
using newsvane::test::TempHome;

namespace {

const QString kToken = QStringLiteral("Ab3x");

// Its warn() callback appends each warning text and ignores the parent widget.
struct Shown {
    QStringList messages;
    BrowserWindow::Warn warn() {
        return [this](QWidget*, const QString& text) { messages << text; };
    }
};

// The spy only sees a loadFinished that arrives after it is made; the result is false after 10
// seconds without one.
template <class View> bool wait_loaded(View* view) {
    QSignalSpy spy(view, &View::loadFinished);
    return spy.wait(10000);
}

} // namespace

// The comparison ignores case, and a prefix of the token does not match.
TEST(BrowserWindow, TokenIsComparedWithoutRegardToCase) {
    EXPECT_TRUE(launch_token_matches("ab3x", kToken));
    EXPECT_TRUE(launch_token_matches("AB3X", kToken));
    EXPECT_FALSE(launch_token_matches("ab3", kToken));
    // An empty argument fails even against an empty token.
    EXPECT_FALSE(launch_token_matches("", QString()));
}

TEST(BrowserWindow, WithoutArgumentsWarnsOnceLocksTheBoxAndLoadsNoPage) {
    TempHome home;
    Shown shown;
    BrowserWindow window({}, kToken, shown.warn());
    EXPECT_EQ(shown.messages,
              QStringList{"Ta aplikacja może być uruchamiana tylko z programu Newsvane"});
    EXPECT_FALSE(window.address_box()->isEnabled());
    EXPECT_TRUE(window.page_pane()->url().isEmpty());
    EXPECT_EQ(window.windowTitle(), "NewsvaneDsp");
    ASSERT_TRUE(wait_loaded(window.banner_pane()));
    EXPECT_EQ(window.banner_pane()->title(), "reklamarss");
    EXPECT_FALSE(window.banner_pane()->web_view()) << "the local banner needs no web engine";
}

TEST(BrowserWindow, WrongTokenLoadsNothingFromTheArguments) {
    TempHome home;
    HttpServer server;
    server.start();
    Shown shown;
    BrowserWindow window({"zzzz", server.url("/fixtures/support/smoke.xml"), "Obcy"}, kToken,
                         shown.warn());
    EXPECT_EQ(shown.messages.size(), 1);
    EXPECT_TRUE(window.page_pane()->url().isEmpty());
    // A request count of 0 shows that the page address in the arguments was never fetched.
    EXPECT_EQ(server.request_count(), 0);
}

TEST(BrowserWindow, TokenInLowerCaseOpensThePageWithAPolishCaption) {
    TempHome home;
    HttpServer server;
    server.raw().Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><head><title>Strona</title></head><body>treść</body></html>",
                        "text/html; charset=utf-8");
    });
    server.start();
    Shown shown;
    const QString address = server.url("/page");
    // Arguments in order: token, page address, window caption, a fourth argument, and the address
    // that link_address returns.
    BrowserWindow window({"ab3x", address, "Żółta łódź", "tekst", "http://127.0.0.1/home"}, kToken,
                         shown.warn());
    EXPECT_TRUE(shown.messages.isEmpty());
    EXPECT_TRUE(window.address_box()->isEnabled());
    EXPECT_EQ(window.address_box()->text(), address);
    EXPECT_EQ(window.windowTitle(), "Żółta łódź");
    EXPECT_EQ(window.link_address(), "http://127.0.0.1/home");
    ASSERT_TRUE(wait_loaded(window.page_pane()));
    EXPECT_EQ(window.page_pane()->title(), "Strona");
    EXPECT_EQ(window.statusBar()->currentMessage(), "Gotowe");
}

TEST(BrowserWindow, ToolBarActsOnThePagePane) {
    TempHome home;
    HttpServer server;
    // The route captures one digit, so /p1 to /p9 serve a page titled P followed by that digit.
    server.raw().Get(R"(/p(\d))", [](const httplib::Request& req, httplib::Response& res) {
        const std::string n = req.matches[1];
        res.set_content("<html><head><title>P" + n + "</title></head></html>", "text/html");
    });
    server.start();
    BrowserWindow window({kToken, server.url("/p1"), "Newsvane"}, kToken);
    ASSERT_TRUE(wait_loaded(window.page_pane()));

    // Going back with no history is quietly nothing.
    window.action("Poprzednia")->trigger();
    // With no loadFinished to wait for, a short pause lets any unexpected navigation happen before
    // the title is checked.
    QTest::qWait(100);
    EXPECT_EQ(window.page_pane()->title(), "P1");

    window.address_box()->setText(server.url("/p2"));
    window.action("Idź do strony")->trigger();
    ASSERT_TRUE(wait_loaded(window.page_pane()));
    EXPECT_EQ(window.page_pane()->title(), "P2");

    // Back and forward move through the two-page history that the typed address created.
    window.action("Poprzednia")->trigger();
    ASSERT_TRUE(wait_loaded(window.page_pane()));
    EXPECT_EQ(window.page_pane()->title(), "P1");
    window.action("Następna")->trigger();
    ASSERT_TRUE(wait_loaded(window.page_pane()));
    EXPECT_EQ(window.page_pane()->title(), "P2");
    // Stop, Odśwież and Wyszukaj are only checked to exist.
    for (const char* hint : {"Stop", "Odśwież", "Wyszukaj"})
        EXPECT_NE(window.action(hint), nullptr) << hint;
    // "Wyszukaj" opens the search page of the settings.
    write_setting("ustawienia", "stronawyszukiwania", server.url("/p3"));
    // The setting is written before the trigger, and the page that loads is the one stored at that
    // moment.
    window.action("Wyszukaj")->trigger();
    ASSERT_TRUE(wait_loaded(window.page_pane()));
    EXPECT_EQ(window.page_pane()->title(), "P3");
}
