#include "storage/tmp_cleanup.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace newsvane;
using newsvane::test::TempHome;

TEST(TmpCleanup, RemovesOnlyTheDownloadsOfEarlierRuns) {
    TempHome home;
    struct Case {
        const char* name;
        bool kept;
    };
    const Case cases[] = {{"123tmp2.xml", false}, {"TMP3.XML", false},  {"x.Tmp2", false},
                          {"tmpuakt.xml", true},  {"tmpdsp.xml", true}, {"adr.tmp", true}};
    for (const Case& c : cases)
        home.write(QStringLiteral("tmp/") + QString::fromLatin1(c.name), "x");
    clean_tmp_folder();
    for (const Case& c : cases)
        EXPECT_EQ(
            QFileInfo::exists(home.file(QStringLiteral("tmp/") + QString::fromLatin1(c.name))),
            c.kept)
            << c.name;
}
