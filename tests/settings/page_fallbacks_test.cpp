#include "integration/folders.h"
#include "integration/settings_file.h"
#include "settings/page_fallbacks.h"
#include "support/http_server.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineView>

namespace newsvane::test {
namespace {

// An address on 127.0.0.1 where nothing listens.
QString closed_server() {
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
        QObject::connect(&view, &QWebEngineView::loadStarted, [this] { ++loads; });
    }
    // Waits until the view shows a page with this title.
    bool shows(const QString& title) {
        return QTest::qWaitFor([&] { return view.title() == title; }, 15000);
    }
    void install_start_page() {
        QFile::copy(program_file(QStringLiteral("../newsvane/tmp/start.html")),
                    QDir(tmp_folder()).filePath(QStringLiteral("start.html")));
    }

    TempHome home;
    QWebEngineView view;
    int loads = 0;
};

TEST_F(PageFallbackTest, WithoutServerTheLocalBannerIsShown) {
    EXPECT_TRUE(banner_address().isEmpty());
    laduj_reklamy_uaktualnienia(&view);
    ASSERT_TRUE(shows(QStringLiteral("reklamarss")));
    EXPECT_EQ(view.url(), local_banner_url());
}

TEST_F(PageFallbackTest, UnreachableBannerFallsBackToTheLocalOne) {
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

    title = "reklamarss";
    laduj_reklamy_uaktualnienia(&view); // the guard is installed once
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.url() == banner_address(); }, 15000));
    QTest::qWait(500);
    EXPECT_EQ(view.url(), banner_address());
    EXPECT_EQ(view.title(), QStringLiteral("reklamarss"));
}

TEST_F(PageFallbackTest, OfflineStartRowShowsTheLocalStartPage) {
    install_start_page();
    write_setting(QStringLiteral("serwer"), QStringLiteral("start"), closed_server());
    watch_start_page(&view, [] { return true; });
    load_start_page(&view);
    ASSERT_TRUE(shows(QStringLiteral("opisvane")));
    EXPECT_EQ(view.url(), local_start_page_url());
}

TEST_F(PageFallbackTest, OtherRowsAreLeftAlone) {
    install_start_page();
    write_setting(QStringLiteral("serwer"), QStringLiteral("start"), closed_server());
    watch_start_page(&view, [] { return false; });
    load_start_page(&view);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads >= 2; }, 15000));
    QTest::qWait(3000);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(view.url(), local_start_page_url());
}

} // namespace
} // namespace newsvane::test
