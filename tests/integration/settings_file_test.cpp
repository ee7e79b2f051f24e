/*
 * Checks read_setting, read_setting_int and write_setting on sys.ini inside a fresh TempHome. It
 * covers defaults for a missing file, section or key, and case-blind names. It also checks that
 * nothing is cached between calls and that edits keep the rest of the file byte for byte. Finally,
 * anything but a regular file of sane size is neither read nor replaced.
 */
#include "integration/settings_file.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <sys/stat.h>

using namespace newsvane;
using newsvane::test::TempHome;

TEST(SettingsFile, MissingFileAndKeysGiveDefaults) {
    TempHome home;
    EXPECT_EQ(read_setting("ustawienia", "dsptime", "4"), "4");
    EXPECT_EQ(read_setting_int("db", "dbtype", 0), 0);
    home.write("sys.ini", "[ustawienia]\ndefemail=a@b.pl\n");
    EXPECT_EQ(read_setting("ustawienia", "dsptime", "4"), "4");
    EXPECT_EQ(read_setting("proxy", "proxyserver"), "");
    // Section and key names match without regard to case.
    EXPECT_EQ(read_setting("USTAWIENIA", "DefEmail"), "a@b.pl");
}

TEST(SettingsFile, ReadsEachCallAnew) {
    TempHome home;
    home.write("sys.ini", "[ustawienia]\nstylpopup=0\n");
    EXPECT_EQ(read_setting("ustawienia", "stylpopup"), "0");
    home.write("sys.ini", "[ustawienia]\nstylpopup=2\n");
    EXPECT_EQ(read_setting("ustawienia", "stylpopup"), "2");
}

TEST(SettingsFile, KeyOfAnotherSectionIsNotRead) {
    TempHome home;
    home.write("sys.ini", "[proxy]\npassword=x\n[db]\ndbtype=1\n");
    // A key is looked up only inside its own section: password exists, but only under [proxy].
    EXPECT_EQ(read_setting("db", "password", "none"), "none");
    EXPECT_EQ(read_setting("db", "dbtype"), "1");
}

TEST(SettingsFile, WriteKeepsOtherLinesCommentsAndOrder) {
    TempHome home;
    home.write("sys.ini", "; Newsvane settings\n[ustawienia]\ndsptime=4\n; note\ndefemail=\n\n"
                          "[db]\ndbtype=0\n");
    ASSERT_TRUE(write_setting("ustawienia", "dsptime", "9"));
    ASSERT_TRUE(write_setting("ustawienia", "stylpopup", "2"));
    ASSERT_TRUE(write_setting("proxy", "proxyserver", "127.0.0.1"));
    // Traced: dsptime is changed in place. stylpopup is new to [ustawienia], so it goes after that
    // section's last key and before its blank line. [proxy] is a new section, so it is appended at
    // the end of the file. Comments and line order stay as they were.
    EXPECT_EQ(home.read("sys.ini"), "; Newsvane settings\n[ustawienia]\ndsptime=9\n; note\n"
                                    "defemail=\nstylpopup=2\n\n[db]\ndbtype=0\n"
                                    "[proxy]\nproxyserver=127.0.0.1\n");
}

TEST(SettingsFile, WriteCreatesFileAndKeepsUnicodeAndCrLf) {
    TempHome home;
    // No sys.ini exists yet here, so this first write has to create it.
    ASSERT_TRUE(write_setting("ustawienia", "defemail", "łódź@żółw.pl"));
    EXPECT_EQ(read_setting("ustawienia", "defemail"), "łódź@żółw.pl");

    home.write("sys.ini", "[db]\r\ndbtype=0\r\n");
    ASSERT_TRUE(write_setting("db", "dbtype", "1"));
    // Lines ending in CR LF keep that ending after the value is replaced.
    EXPECT_EQ(home.read("sys.ini"), "[db]\r\ndbtype=1\r\n");
}

TEST(SettingsFile, IntegerReads) {
    TempHome home;
    home.write("sys.ini", "[db]\ndbtype=abc\n[ustawienia]\ndsptime= 12 \nstylpopup=\n");
    // A value that is not a number gives nullopt rather than the default. Surrounding spaces are
    // trimmed, so " 12 " reads as 12.
    EXPECT_EQ(read_setting_int("db", "dbtype", 0), std::nullopt);
    EXPECT_EQ(read_setting_int("ustawienia", "dsptime", 4), 12);
    EXPECT_EQ(read_setting_int("ustawienia", "stylpopup", 0), 0);
    EXPECT_EQ(read_setting_int("ustawienia", "missing", 7), 7);
}

TEST(SettingsFile, UnwritableFileReportsFailure) {
    TempHome home;
    // Writing sys.ini/blocker turns sys.ini into a directory, so no settings file can be written
    // at that path.
    home.write("sys.ini/blocker", "a directory stands where the file should be");
    EXPECT_FALSE(write_setting("db", "dbtype", "1"));
}

// sys.ini is read only as a regular file of at most 1 MiB: a FIFO (which
// would block the reading for ever), a link to /dev/zero (which never ends)
// or an oversized file give the defaults, and none of them is replaced.
TEST(SettingsFile, OnlyARegularFileOfSaneSizeIsRead) {
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
    };
    const Case cases[] = {
        {"fifo", [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path), 0600), 0); }},
        {"link to /dev/zero",
         [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }},
        {"2 MiB",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // 2 << 20 newlines is 2 MiB, twice the limit, even though the wanted key sits at the
             // very start.
             file.write("[ustawienia]\ndsptime=9\n" + QByteArray(2 << 20, '\n'));
         }},
    };
    for (const Case& c : cases) {
        // A fresh TempHome per case, so each special file is made on a clean path.
        TempHome home;
        const QString path = home.file(QStringLiteral("sys.ini"));
        c.make(path);
        EXPECT_EQ(read_setting_int("ustawienia", "dsptime", 4), 4) << c.what;
        EXPECT_FALSE(write_setting("ustawienia", "dsptime", "5")) << c.what;
    }
}
