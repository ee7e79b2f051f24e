// The whole road of a feed: address from the desktop: the registered desktop
// entry, opened by xdg-open, starts the staged newsvane, which hands the
// address over to the reader already running, whose wizard opens. Runs on a
// private Xvfb display so the windows of the programs can be seen.
#include "integration/desktop_registration.h"
#include "integration/folders.h"
#include "integration/settings_file.h"
#include "settings_fixture.h"
#include "support/http_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace newsvane::test {
namespace {

class FeedHandoverTest : public ::testing::Test {
  protected:
    FeedHandoverTest() : xdg_data(home) {}
    ~FeedHandoverTest() override {
        for (QProcess* process : {&reader, &xvfb}) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // A private X display; false when Xvfb does not come up.
    bool start_display() {
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100 && !xvfb.canReadLine(); ++i)
            xvfb.waitForReadyRead(100);
        display = QStringLiteral(":") + QString::fromLatin1(xvfb.readLine()).trimmed();
        return display.size() > 1;
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        env.insert(QStringLiteral("NEWSVANE_HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg_config_home());
        env.insert(QStringLiteral("XDG_DATA_HOME"), xdg_data_home());
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("DESKTOP_SESSION"));
        return env;
    }

    // The names of the top-level windows of the display.
    QString windows() const {
        QProcess list;
        list.setProcessEnvironment(environment());
        list.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-root"), QStringLiteral("-children")});
        list.waitForFinished(5000);
        return QString::fromUtf8(list.readAllStandardOutput());
    }

    bool window_appears(const QString& pattern, int ms) const {
        const QRegularExpression re(pattern);
        return QTest::qWaitFor([&] { return re.match(windows()).hasMatch(); }, ms);
    }

    TempHome home;
    XdgDataHome xdg_data;
    QProcess xvfb;
    QProcess reader;
    QString display;
};

TEST_F(FeedHandoverTest, FeedAddressFromTheDesktopOpensTheWizardOfTheRunningReader) {
    const QString staged =
        QDir(qEnvironmentVariable("NEWSVANE_STAGE_DIR")).filePath(QStringLiteral("newsvane"));
    ASSERT_TRUE(QFile::exists(staged)) << "no staged newsvane";
    ASSERT_TRUE(QFileInfo(reader_program()).canonicalFilePath() ==
                QFileInfo(staged).canonicalFilePath())
        << "the test program's newsvane must lead to the staged one";
    ASSERT_TRUE(start_display());

    HttpServer server;
    server.start();
    const QString address =
        QStringLiteral("feed:") + server.url(QStringLiteral("/fixtures/feeds/atom.xml"));

    // The user made the staged Newsvane the feed: handler before, so it starts
    // without its default-reader question.
    ASSERT_TRUE(register_feed_protocol());
    ASSERT_TRUE(write_setting_in(
        QDir(xdg_data_home()).filePath(QStringLiteral("applications/newsvane.desktop")),
        QStringLiteral("Desktop Entry"), QStringLiteral("Exec"),
        feed_command_for(QFileInfo(staged).canonicalFilePath())));
    reader.setProcessEnvironment(environment());
    reader.start(staged, {});
    ASSERT_TRUE(reader.waitForStarted(5000));
    // The splash comes first under the same caption; the main window is the 1022 x 702 one.
    ASSERT_TRUE(window_appears(QStringLiteral("\"Newsvane\": \\(\"newsvane\".* 1022x702"), 30000))
        << windows().toStdString() << reader.readAllStandardError().toStdString();

    QProcess open;
    open.setProcessEnvironment(environment());
    open.start(QStringLiteral("xdg-open"), {address});
    // The second start waits until the running reader has handled the message,
    // wizard included, so the wizard shows while it still waits.
    EXPECT_TRUE(window_appears(QStringLiteral("\"Kreator \""), 30000))
        << "no wizard window; windows now:\n"
        << windows().toStdString();
    // The second start handed the address over unchanged.
    EXPECT_EQ(home.read(QStringLiteral("tmp/adr.tmp")),
              (address + QStringLiteral("\r\n")).toUtf8());
    EXPECT_EQ(reader.state(), QProcess::Running);
    // Once the reader is gone the waiting start ends as well.
    reader.kill();
    reader.waitForFinished(5000);
    ASSERT_TRUE(open.waitForFinished(30000));
    EXPECT_EQ(open.exitCode(), 0) << open.readAllStandardError().toStdString();
}

} // namespace
} // namespace newsvane::test
