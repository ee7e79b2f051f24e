/*
 * Checks the desktop integration helpers against a temporary home: where XDG folders and the
 * autostart entry resolve, how the feed command quotes the program path, and how registering the
 * feed scheme writes a desktop entry and mimeapps.list. Later tests rewrite those files by hand to
 * show when should_ask_default_reader asks again and which entries of other programs survive. The
 * fixture redirects XDG_DATA_HOME for the length of one test.
 */
#include "integration/desktop_registration.h"
#include "integration/settings_file.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace newsvane {
namespace {

// A temporary home whose XDG data folder lies inside it too.
class RegistrationTest : public ::testing::Test {
  protected:
    // The old value is saved before XDG_DATA_HOME is pointed at .local/share inside the temporary
    // home, so every data path of the test lands there.
    RegistrationTest() : old_data_(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.file(QStringLiteral(".local/share"))));
    }
    ~RegistrationTest() override {
        // A null saved value is taken as unset, so the variable is removed again rather than set
        // to an empty string.
        if (old_data_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", old_data_);
    }

    QString config(const QString& relative) const {
        return home.file(QStringLiteral(".config/") + relative);
    }
    QString applications(const QString& relative) const {
        return home.file(QStringLiteral(".local/share/applications/") + relative);
    }

    test::TempHome home;

  private:
    QByteArray old_data_;
};

TEST_F(RegistrationTest, FoldersFollowTheXdgVariables) {
    EXPECT_EQ(xdg_config_home(), home.file(QStringLiteral(".config")));
    EXPECT_EQ(xdg_data_home(), home.file(QStringLiteral(".local/share")));
    EXPECT_EQ(autostart_path(), config(QStringLiteral("autostart/Newsvane.desktop")));
    // A relative value is not a valid XDG folder: the user's home folder stands in.
    qputenv("XDG_DATA_HOME", "relative/share");
    // The destructor restores the saved value, so this change ends with the test.
    EXPECT_EQ(xdg_data_home(), QDir::home().filePath(QStringLiteral(".local/share")));
}

// The command of the desktop entry brings the address to the program as its
// first argument whatever the installation path holds.
TEST_F(RegistrationTest, FeedCommandPassesTheAddressAsFirstArgument) {
    const QString address = QStringLiteral("feed:http://example.org/rss?a=1&b=%20");
    // The paths hold spaces, double quotes, $HOME, backticks, a backslash, a percent sign and
    // non-ASCII letters, each of which the command must quote so the path comes back whole.
    const QStringList programs = {
        QStringLiteral("/opt/newsvane/newsvane"),
        QStringLiteral("/home/jan/Moje programy/newsvane"),
        QStringLiteral("/tmp/a \"quoted\" $HOME `x` back\\slash 100%/newsvane"),
        QStringLiteral("/srv/zażółć gęślą/newsvane"),
    };
    for (const QString& program : programs) {
        const QString command = feed_command_for(program);
        EXPECT_TRUE(command.endsWith(QStringLiteral(" %u"))) << command.toStdString();
        // The address's own %20 and & reach the program unchanged as the second item.
        EXPECT_EQ(expand_exec(command, address), (QStringList{program, address}))
            << command.toStdString();
        // With no address the %u field expands to nothing, leaving only the program.
        EXPECT_EQ(expand_exec(command, QString()), QStringList{program});
    }
    // A path without special characters stays unquoted; one with a space is wrapped in double
    // quotes.
    EXPECT_EQ(feed_command_for(QStringLiteral("/opt/nv/newsvane")),
              QStringLiteral("/opt/nv/newsvane %u"));
    EXPECT_EQ(feed_command_for(QStringLiteral("/opt/Moje programy/newsvane")),
              QStringLiteral("\"/opt/Moje programy/newsvane\" %u"));
}

TEST_F(RegistrationTest, RegistrationIsWrittenAndReadBack) {
    // Before registration nothing is recorded, so both commands are empty and the question is
    // asked.
    EXPECT_TRUE(registered_feed_command().isEmpty());
    EXPECT_TRUE(default_feed_command().isEmpty());
    EXPECT_TRUE(should_ask_default_reader());

    EXPECT_TRUE(register_feed_protocol());
    EXPECT_EQ(registered_feed_command(), feed_command());
    EXPECT_EQ(default_feed_command(), feed_command());
    EXPECT_FALSE(should_ask_default_reader());

    const QString entry = applications(QStringLiteral("newsvane.desktop"));
    // The entry declares the feed scheme handler, and mimeapps.list names it as the default under
    // Default Applications.
    EXPECT_EQ(read_setting_in(entry, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")),
              QStringLiteral("x-scheme-handler/feed;"));
    EXPECT_EQ(read_setting_in(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Type")),
              QStringLiteral("Application"));
    EXPECT_EQ(read_setting_in(config(QStringLiteral("mimeapps.list")),
                              QStringLiteral("Default Applications"),
                              QStringLiteral("x-scheme-handler/feed")),
              QStringLiteral("newsvane.desktop;"));
}

// Another program that made itself the default keeps the question coming
// until the user registers Newsvane again; the user's other defaults stay.
TEST_F(RegistrationTest, AnotherDefaultHandlerKeepsTheQuestionAsked) {
    register_feed_protocol();
    // Another reader's entry now claims the default, while the registered entry still holds this
    // program's command.
    home.write(QStringLiteral(".local/share/applications/other-reader.desktop"),
               "[Desktop Entry]\nType=Application\nName=Other\nExec=other-reader %u\n"
               "MimeType=x-scheme-handler/feed;\n");
    home.write(QStringLiteral(".config/mimeapps.list"),
               "[Default Applications]\ntext/html=firefox.desktop\n"
               "x-scheme-handler/feed=other-reader.desktop;\n"
               "[Added Associations]\nimage/png=viewer.desktop;\n");
    EXPECT_EQ(default_feed_command(), QStringLiteral("other-reader %u"));
    EXPECT_EQ(registered_feed_command(), feed_command());
    EXPECT_TRUE(should_ask_default_reader());
    // Asking does not change the answer: while another program is the default, every start asks
    // again.
    EXPECT_TRUE(should_ask_default_reader()); // asked again at the next start

    register_feed_protocol();
    // Registering again drops the other reader's default but keeps the unrelated keys, including
    // those in another group.
    EXPECT_FALSE(should_ask_default_reader());
    const QString list = QString::fromUtf8(home.read(QStringLiteral(".config/mimeapps.list")));
    EXPECT_TRUE(list.contains(QStringLiteral("text/html=firefox.desktop")));
    EXPECT_TRUE(list.contains(QStringLiteral("image/png=viewer.desktop;")));
    EXPECT_FALSE(list.contains(QStringLiteral("other-reader")));
}

TEST_F(RegistrationTest, EntryOfAnOlderInstallationPathIsAskedAbout) {
    home.write(QStringLiteral(".local/share/applications/newsvane.desktop"),
               "[Desktop Entry]\nType=Application\nExec=\"/old/place/newsvane\" %u\n");
    home.write(QStringLiteral(".config/mimeapps.list"),
               "[Default Applications]\nx-scheme-handler/feed=newsvane.desktop;\n");
    // The entry's command names a path other than feed_command(), so registration counts as
    // outdated and the user is asked.
    EXPECT_EQ(registered_feed_command(), QStringLiteral("\"/old/place/newsvane\" %u"));
    EXPECT_TRUE(should_ask_default_reader());
}

TEST_F(RegistrationTest, AutostartIsAddedOnceAndRemovedAlone) {
    // An unrelated autostart entry that add_autostart and remove_autostart must leave alone.
    home.write(QStringLiteral(".config/autostart/MyTool.desktop"),
               "[Desktop Entry]\nType=Application\nExec=mytool\n");
    EXPECT_FALSE(autostart_exists());
    EXPECT_TRUE(remove_autostart()); // nothing to remove is no failure

    EXPECT_TRUE(add_autostart());
    EXPECT_TRUE(autostart_exists());
    const QStringList exec =
        expand_exec(desktop_entry_exec(autostart_path()), QStringLiteral("feed:x"));
    EXPECT_EQ(exec, QStringList{reader_program()});

    // An entry that exists is left as it is.
    home.write(QStringLiteral(".config/autostart/Newsvane.desktop"),
               "[Desktop Entry]\nType=Application\nExec=/by/hand/newsvane\n");
    EXPECT_TRUE(add_autostart());
    EXPECT_EQ(desktop_entry_exec(autostart_path()), QStringLiteral("/by/hand/newsvane"));

    // Removal deletes only this program's entry; MyTool.desktop stays, and adding afterwards works
    // again.
    EXPECT_TRUE(remove_autostart());
    EXPECT_FALSE(autostart_exists());
    EXPECT_TRUE(QFileInfo::exists(config(QStringLiteral("autostart/MyTool.desktop"))));
    EXPECT_TRUE(add_autostart());
    EXPECT_TRUE(autostart_exists());
}

} // namespace
} // namespace newsvane
