#include "feeds/feed_downloads.h"
#include "integration/folders.h"
#include "storage/tmp_cleanup.h"
#include "support/http_server.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace newsvane;
using newsvane::test::TempHome;

TEST(TmpCleanup, RemovesOnlyTheProgramsOwnWorkFiles) {
    TempHome home;
    struct Case {
        const char* name;
        bool kept;
    };
    const Case cases[] = {
        {"123tmp2.xml", false},    {"TMP3.XML", false},         {"42vertmp2.txt", false},
        {"gugu.tmp", false},       {"webtmp.tmp", false},       {"77123tmp2.xml.part", false},
        {"5gugu.tmp.part", false}, {"8webtmp.tmp.part", false}, {"tmpuakt.xml", true},
        {"tmpuakt3.xml", true},    {"tmpdsp.xml", true},        {"adr.tmp", true},
        {"x.Tmp2", true},          {"my-tmp3-notes.xml", true}, {"123tmp2.xml.bak", true},
        {"a123tmp2.xml", true},
    };
    for (const Case& c : cases)
        home.write(QStringLiteral("tmp/") + QString::fromLatin1(c.name), "x");
    clean_tmp_folder();
    for (const Case& c : cases)
        EXPECT_EQ(
            QFileInfo::exists(home.file(QStringLiteral("tmp/") + QString::fromLatin1(c.name))),
            c.kept)
            << c.name;
}

// A download holds its file locked until it is parsed; the clean-up of a
// program starting meanwhile leaves it.
TEST(TmpCleanup, SkipsAWorkFileHeldLocked) {
    TempHome home;
    home.write(QStringLiteral("tmp/55tmp2.xml"), "<rss/>");
    const QString path = home.file(QStringLiteral("tmp/55tmp2.xml"));
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    clean_tmp_folder();
    EXPECT_TRUE(QFileInfo::exists(path));
    close(fd);
    clean_tmp_folder();
    EXPECT_FALSE(QFileInfo::exists(path));
}

// tmp/ as a link to another folder is never followed: the programs work in a
// private folder of their own, and the linked folder keeps its files.
TEST(TmpCleanup, NeverFollowsASymlinkedTmpFolder) {
    TempHome home;
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"));
    home.write(QStringLiteral("elsewhere/123tmp2.xml"), "the user's own");
    QDir(home.file(QStringLiteral("tmp"))).removeRecursively();
    ASSERT_TRUE(
        QFile::link(home.file(QStringLiteral("elsewhere")), home.file(QStringLiteral("tmp"))));

    const QString work = tmp_folder();
    EXPECT_FALSE(work.isEmpty());
    EXPECT_TRUE(work.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR"))) << work.toStdString();
    EXPECT_FALSE(QFileInfo(work).isSymLink());
    QFile own(QDir(work).filePath(QStringLiteral("9tmp3.xml")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();

    clean_tmp_folder();
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("elsewhere/123tmp2.xml"))));
    EXPECT_FALSE(own.exists());
    QDir(work).removeRecursively();
}

// The fetcher's download stays locked from its creation until the caller lets
// its result go, so a clean-up meanwhile cannot take it.
TEST(TmpCleanup, KeepsADownloadedFeedUntilItsResultIsLetGo) {
    TempHome home;
    newsvane::test::HttpServer server;
    server.start();
    FeedRequest request;
    request.address = server.url(QStringLiteral("/fixtures/download/feed.xml"));
    FeedDownloads downloads({request});
    FeedResult result = downloads.take(0);
    ASSERT_EQ(result.outcome, FeedOutcome::downloaded);
    const QString path = QDir(tmp_folder()).filePath(result.file_name);
    clean_tmp_folder();
    EXPECT_TRUE(QFileInfo::exists(path));
    result = {};
    clean_tmp_folder();
    EXPECT_FALSE(QFileInfo::exists(path));
}
