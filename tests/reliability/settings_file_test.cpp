// sys.ini files with mixed or broken line ends, as the settings fuzzer found
// them: a key written reads back, and the other keys keep their values.
#include "integration/settings_file.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

using namespace newsvane;
using newsvane::test::TempHome;

TEST(SettingsFileLineEnds, WrittenKeyReadsBackWhateverTheLineEnds) {
    const QByteArray files[] = {
        "[ustbtyr!yr!5 \r", // the fuzzer's find: a bare carriage return at the end
        "[proxy]\r\nproxyport=8080\r\n[db]\ndbtype=1\r",
        "[proxy]\nproxyport=8080\r\n[db]\r\ndbtype=1\n",
        "[proxy]\rproxyport=8080\r[db]\rdbtype=1\r",
    };
    for (const QByteArray& text : files) {
        TempHome home;
        home.write("sys.ini", text);
        const QString file = home.file("sys.ini");
        const QString port = read_setting_in(file, "proxy", "proxyport", "none");
        const QString dbtype = read_setting_in(file, "db", "dbtype", "none");
        ASSERT_TRUE(write_setting_in(file, "ustawienia", "dsptime", "7")) << text.toStdString();
        EXPECT_EQ(read_setting_in(file, "ustawienia", "dsptime"), "7") << text.toStdString();
        EXPECT_EQ(read_setting_in(file, "proxy", "proxyport", "none"), port) << text.toStdString();
        EXPECT_EQ(read_setting_in(file, "db", "dbtype", "none"), dbtype) << text.toStdString();
    }
}
