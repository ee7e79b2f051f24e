/*
 * Checks that the banner and start-page panes of a PageView fall back to local pages when their
 * server is unreachable or answers with the wrong page, and that local pages are drawn without
 * fetching anything remote. Each fixture has its own TempHome, so settings written with
 * write_setting stay private to the test. The fixture counts loadStarted signals, so a test can
 * prove how many times a pane reloaded. Which page is shown is judged by its title: "reklamarss"
 * for the banner and "opisvane" for the start page.
 */
#include "integration/folders.h"
#include "integration/page_view.h"
#include "integration/settings_file.h"
#include "settings/page_fallbacks.h"
#include "support/http_server.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace newsvane::test {
namespace {

// An address on 127.0.0.1 where nothing listens.
QString closed_server() {
    // With no port given, listen takes a free port on the loopback address; closing the socket
    // right away leaves a port where connections are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

class PageFallbackTest : public ::testing::Test {
  protected:
    PageFallbackTest() {
        view.resize(451, 58);
        // Each started load adds one, so a test can tell a single fallback from reloading without
        // end.
        QObject::connect(&view, &PageView::loadStarted, [this] { ++loads; });
    }
    // Waits until the view shows a page with this title.
    bool shows(const QString& title) {
        // qWaitFor keeps processing events while it polls and gives up with false after 15
        // seconds.
        return QTest::qWaitFor([&] { return view.title() == title; }, 15000);
    }
    void install_start_page() {
        // Copies the start.html shipped beside the program into the tmp folder; without this copy
        // the local fallback has no page (see the missing-page test).
        QFile::copy(program_file(QStringLiteral("../newsvane/tmp/start.html")),
                    QDir(tmp_folder()).filePath(QStringLiteral("start.html")));
    }

    TempHome home;
    PageView view;
    int loads = 0;
};

TEST_F(PageFallbackTest, WithoutServerTheLocalBannerIsShown) {
    // No banner address is set, so the local banner is loaded without trying the network.
    EXPECT_TRUE(banner_address().isEmpty());
    laduj_reklamy_uaktualnienia(&view);
    ASSERT_TRUE(shows(QStringLiteral("reklamarss")));
    EXPECT_EQ(view.url(), local_banner_url());
    // A null web_view means the page went to the text view instead.
    EXPECT_FALSE(view.web_view()) << "a local page is drawn without the web engine";
}

TEST_F(PageFallbackTest, UnreachableBannerFallsBackToTheLocalOne) {
    // Points the banner at a port that refuses connections, so the remote load fails.
    write_setting(QStringLiteral("serwer"), QStringLiteral("baner"), closed_server());
    laduj_reklamy_uaktualnienia(&view);
    ASSERT_TRUE(shows(QStringLiteral("reklamarss")));
    EXPECT_EQ(view.url(), local_banner_url());
}

// A page that answers but is not the maker's banner (a login page of a
// network, say) is replaced; the maker's own page stays.
TEST_F(PageFallbackTest, OnlyTheMakersBannerTitleIsKept) {
    HttpServer server;
    std::string title = "Zaloguj się do sieci";
    // The handler captures title by reference, so it serves whatever title the test sets later,
    // without restarting the server.
    server.raw().Get("/reklamarss/banner/reklama.php", [&title](const httplib::Request&,
                                                                httplib::Response& response) {
        response.set_content("<html><head><title>" + title + "</title></head><body>x</body></html>",
                             "text/html; charset=utf-8");
    });
    server.start();
    write_setting(QStringLiteral("serwer"), QStringLiteral("baner"), server.url(QString()));
    laduj_reklamy_uaktualnienia(&view);
    ASSERT_TRUE(shows(QStringLiteral("reklamarss")));
    EXPECT_EQ(view.url(), local_banner_url());
    EXPECT_FALSE(view.shows_web_page());

    // The same server now sends the expected title, so the remote banner should stay.
    title = "reklamarss";
    laduj_reklamy_uaktualnienia(&view); // the guard is installed once
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.url() == banner_address(); }, 15000))
        << view.url().toString().toStdString() << " " << view.title().toStdString();
    // The extra half second shows the page is not swapped for the local one after its title
    // arrives.
    QTest::qWait(500);
    EXPECT_EQ(view.url(), banner_address());
    EXPECT_EQ(view.title(), QStringLiteral("reklamarss"));
    EXPECT_TRUE(view.shows_web_page());
}

TEST_F(PageFallbackTest, OfflineStartRowShowsTheLocalStartPage) {
    install_start_page();
    write_setting(QStringLiteral("serwer"), QStringLiteral("start"), closed_server());
    // The callback returns true, so the failed start page is replaced by the local one.
    watch_start_page(&view, [] { return true; });
    load_start_page(&view);
    ASSERT_TRUE(shows(QStringLiteral("opisvane")));
    EXPECT_EQ(view.url(), local_start_page_url());
}

TEST_F(PageFallbackTest, OtherRowsAreLeftAlone) {
    install_start_page();
    write_setting(QStringLiteral("serwer"), QStringLiteral("start"), closed_server());
    // The callback returns false, so the failed page must be left as it is.
    watch_start_page(&view, [] { return false; });
    load_start_page(&view);
    // After the first load, three quiet seconds show that no second load follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads >= 1; }, 5000));
    QTest::qWait(3000);
    EXPECT_EQ(loads, 1);
    EXPECT_NE(view.title(), QStringLiteral("opisvane"));
}

// With the local file missing the view's error page fails the title check
// too; the pane stops there instead of reloading without end.
TEST_F(PageFallbackTest, MissingLocalStartPageDoesNotReloadWithoutEnd) {
    write_setting(QStringLiteral("serwer"), QStringLiteral("start"), closed_server());
    watch_start_page(&view, [] { return true; });
    load_start_page(&view);
    // Exactly two loads: the failed server page, then the local fallback, whose error page is not
    // replaced again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads >= 2; }, 15000));
    QTest::qWait(3000);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(view.url(), local_start_page_url());
}

// A local page's images and style sheets are read from disk; nothing of a
// server is fetched for it. Its links go to the pane's rule, or, refused
// there, are shown in the pane.
TEST(PageViewTest, LocalPagesFetchNothingRemoteAndHandTheirLinksToTheRule) {
    TempHome home;
    HttpServer server;
    server.start();
    const QString page = QDir(tmp_folder()).filePath(QStringLiteral("strona.html"));
    const QString other = QDir(tmp_folder()).filePath(QStringLiteral("inna.html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The page links a remote style sheet, a remote image, a relative image and a remote link;
    // none of the remote ones may be requested.
    file.write(QStringLiteral("<html><head><title>Strona</title>"
                              "<link rel=\"stylesheet\" href=\"%1\"></head><body>"
                              "<img src=\"%2\"><img src=\"obraz.png\"><a href=\"%3\">x</a>"
                              "</body></html>")
                   .arg(server.url("/styl.css"), server.url("/obraz.png"), server.url("/a"))
                   .toUtf8());
    file.close();
    QFile second(other);
    ASSERT_TRUE(second.open(QIODevice::WriteOnly));
    second.write("<html><head><title>Inna</title></head></html>");
    second.close();

    PageView view;
    QList<QUrl> offered;
    bool keep = true;
    view.set_link_rule([&](const QUrl& target) {
        offered << target;
        return keep;
    });
    QSignalSpy finished(&view, &PageView::loadFinished);
    view.load(QUrl::fromLocalFile(page));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.first().first().toBool(), true);
    EXPECT_EQ(view.title(), QStringLiteral("Strona"));
    QTest::qWait(300);
    // No request reached the server while the page was drawn.
    EXPECT_EQ(server.request_count(), 0);
    // Asking the text view for the remote image directly also yields nothing.
    EXPECT_FALSE(view.text_view()
                     ->loadResource(QTextDocument::ImageResource, QUrl(server.url("/obraz.png")))
                     .isValid());

    // Emitting anchorClicked stands for a click; the rule accepts the link, so the view stays on
    // the page.
    emit view.text_view()->anchorClicked(QUrl(server.url("/a")));
    EXPECT_EQ(offered, QList<QUrl>{QUrl(server.url("/a"))});
    EXPECT_EQ(view.url(), QUrl::fromLocalFile(page));
    keep = false;
    // The relative link is resolved against the page's folder into inna.html; the rule refuses it,
    // so the view loads that page itself.
    emit view.text_view()->anchorClicked(QUrl(QStringLiteral("inna.html")));
    EXPECT_EQ(offered.last(), QUrl::fromLocalFile(other));
    EXPECT_EQ(view.title(), QStringLiteral("Inna"));
    EXPECT_FALSE(view.web_view());
}

} // namespace
} // namespace newsvane::test
