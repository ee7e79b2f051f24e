/*
 * Tests the version check against a local HTTP server. Each fixture test publishes a version text
 * at the version path, then stores the server's base address under the "serwer" settings section.
 * It then runs odczytaj_numer_wersji with a callback that records the dialog's labels, installer
 * address and opened address, and clicks "pobierz" itself instead of waiting for a user. The query
 * module's version_checked is 1 after a check whether it showed a dialog, failed or had no server,
 * and a second check in the same fixture sends no request. A separate test covers the dialog's own
 * texts and its "Nie teraz" button.
 */
#include "integration/settings_file.h"
#include "settings/new_version_dialog.h"
#include "settings/version_check.h"
#include "settings_fixture.h"
#include "support/http_server.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <atomic>

namespace newsvane::test {
namespace {

// The maker's server on 127.0.0.1, publishing a version text.
class VersionCheckTest : public SettingsTest {
  protected:
    // version_requests is atomic because the handler is called on the server side while the test
    // reads the count. serve must run before check, since the address is written to the settings
    // only after start.
    void serve(const std::string& version) {
        server.raw().Get("/reklamarss/ver/version.txt",
                         [this, version](const httplib::Request&, httplib::Response& response) {
                             ++version_requests;
                             response.set_content(version, "text/plain");
                         });
        server.start();
        set_server(QStringLiteral("wersja"), server.url(QString()));
    }
    static void set_server(const QString& key, const QString& value) {
        write_setting(QStringLiteral("serwer"), key, value);
    }
    // Runs the check, recording the dialogs it would show.
    void check() {
        // The callback stands in for showing the dialog: a recording opener replaces the real one,
        // so clicking "pobierz" launches nothing, and the dialog's result shows whether the click
        // accepted it.
        odczytaj_numer_wersji(*db, nullptr, [this](NewVersionDialog& dialog) {
            shown << dialog.findChild<QLabel*>(QStringLiteral("nowa_wersja"))->text();
            own << dialog.findChild<QLabel*>(QStringLiteral("twoja_wersja"))->text();
            installer = dialog.installer();
            dialog.set_opener([this](const QString& address) { opened << address; });
            dialog.show();
            QTest::mouseClick(dialog.pobierz_button(), Qt::LeftButton);
            accepted = dialog.result() == QDialog::Accepted;
        });
    }

    HttpServer server;
    std::atomic<int> version_requests{0};
    QStringList shown;
    QStringList own;
    QStringList opened;
    QString installer;
    bool accepted = false;
};

// An equal text shows no dialog, but the request is still made once and the check is still
// counted.
TEST_F(VersionCheckTest, EqualVersionShowsNothing) {
    serve(own_version_text().toStdString());
    check();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(version_requests, 1);
    EXPECT_EQ(db->version_checked(), 1);
}

TEST_F(VersionCheckTest, HigherVersionOffersTheInstallerOncePerRun) {
    EXPECT_EQ(own_version_text(), QStringLiteral("1.0.0.0"));
    serve("1.0.0.1");
    // The host is given in mixed case; the opened address comes out in lower case with the
    // installer path appended, so the installer address is built from this setting and not from
    // the version server.
    set_server(QStringLiteral("instalator"), QStringLiteral("http://Example.ORG/"));
    check();
    EXPECT_EQ(shown, QStringList{QStringLiteral("1.0.0.1")});
    EXPECT_EQ(own, QStringList{QStringLiteral("Twoja wersja programu Newsvane to 1.0.0.0")});
    EXPECT_EQ(opened, QStringList{QStringLiteral(
                          "http://example.org/reklamarss/ver/nowawersja/newsvane_inst.exe")});
    EXPECT_TRUE(accepted);

    // A second check in the same fixture neither requests the text again nor shows a second
    // dialog.
    check();
    EXPECT_EQ(version_requests, 1);
    EXPECT_EQ(shown.size(), 1);
}

// Anything but the exact own text counts as new, a trailing line break too;
// without an installer server the version server's installer is offered.
TEST_F(VersionCheckTest, TrailingLineBreakCountsAsNew) {
    // The comparison is on the exact text, so the own version followed by "\r\n" is offered as
    // new.
    serve(own_version_text().toStdString() + "\r\n");
    check();
    ASSERT_EQ(shown.size(), 1);
    // With no "instalator" setting, the installer address is the version server's base address
    // plus the installer path, all lowercased.
    EXPECT_EQ(installer, (server.url(QString()) +
                          QStringLiteral("/reklamarss/ver/nowawersja/newsvane_inst.exe"))
                             .toLower());
}

// A 404 shows no dialog, yet still marks the check done, so the second check sends no new request.
TEST_F(VersionCheckTest, FailuresAreSwallowedAndNotRepeated) {
    server.raw().Get("/reklamarss/ver/version.txt",
                     [this](const httplib::Request&, httplib::Response& response) {
                         ++version_requests;
                         response.status = 404;
                     });
    server.start();
    set_server(QStringLiteral("wersja"), server.url(QString()));
    check();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(db->version_checked(), 1);
    check();
    EXPECT_EQ(version_requests, 1);
}

// With neither address stored, no dialog is shown and the check still counts as done.
TEST_F(VersionCheckTest, NoServerNoCheck) {
    EXPECT_TRUE(version_file_address().isEmpty());
    EXPECT_TRUE(installer_address().isEmpty());
    check();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(db->version_checked(), 1);
}

TEST(NewVersionDialog, ShowsBothVersionsAndClosesOnNieTeraz) {
    NewVersionDialog dialog(QStringLiteral("2.0.0.0"), QStringLiteral("http://x/inst.exe"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Nowa wersja programu"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("naglowek"))->text(),
              QStringLiteral("Newsvane - nowa wersja"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("dostepna"))->text(),
              QStringLiteral("dostępna jest nowa wersja o numerze:"));
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("nowa_wersja"))->font().bold());
    QStringList opened;
    dialog.set_opener([&](const QString& address) { opened << address; });
    dialog.show();
    EXPECT_EQ(dialog.nie_teraz_button()->text(), QStringLiteral("Nie teraz"));
    // "Nie teraz" rejects the dialog without calling the opener.
    QTest::mouseClick(dialog.nie_teraz_button(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
} // namespace newsvane::test
