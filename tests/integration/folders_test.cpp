#include "integration/folders.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace newsvane;
using newsvane::test::TempHome;

TEST(Folders, ProgramFolderIsTheExecutablesFolder)
{
    EXPECT_EQ(program_folder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(program_file("img/x.ico"), QDir(program_folder()).filePath("img/x.ico"));
}

TEST(Folders, WithoutHomeVariableEverythingIsBesideThePrograms)
{
    const QByteArray saved = qgetenv("NEWSVANE_HOME");
    qunsetenv("NEWSVANE_HOME");
    EXPECT_EQ(home_folder(), program_folder());
    EXPECT_EQ(sys_ini_path(), QDir(program_folder()).filePath("sys.ini"));
    EXPECT_EQ(tmp_folder(), QDir(program_folder()).filePath("tmp"));
    EXPECT_TRUE(QFileInfo(tmp_folder()).isDir());
    if (!saved.isEmpty())
        qputenv("NEWSVANE_HOME", saved);
}

TEST(Folders, HomeVariableMovesPerInstallationFiles)
{
    TempHome home;
    EXPECT_EQ(home_folder(), home.path());
    EXPECT_EQ(sys_ini_path(), home.file("sys.ini"));
    EXPECT_FALSE(QFileInfo::exists(home.file("data")));
    EXPECT_EQ(data_folder(), home.file("data"));
    EXPECT_EQ(tmp_folder(), home.file("tmp"));
    EXPECT_TRUE(QFileInfo(home.file("data")).isDir());
    EXPECT_TRUE(QFileInfo(home.file("tmp")).isDir());
}
