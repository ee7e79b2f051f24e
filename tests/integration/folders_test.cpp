/*
 * Checks how the program resolves its folders: the executable's folder, a home folder moved by
 * NEWSVANE_HOME, and for a system-wide installation the shared files folder, the chosen home
 * folder and a first-start copy of sys.ini. Folder getters are expected to create the folder they
 * return.
 */
#include "integration/folders.h"
#include "support/temp_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace newsvane;
using newsvane::test::TempHome;

TEST(Folders, ProgramFolderIsTheExecutablesFolder) {
    EXPECT_EQ(program_folder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(program_file("img/x.ico"), QDir(program_folder()).filePath("img/x.ico"));
}

TEST(Folders, WithoutHomeVariableEverythingIsBesideThePrograms) {
    // The variable is saved and unset so the defaults show, then put back only if it held a value.
    const QByteArray saved = qgetenv("NEWSVANE_HOME");
    qunsetenv("NEWSVANE_HOME");
    EXPECT_EQ(home_folder(), program_folder());
    EXPECT_EQ(sys_ini_path(), QDir(program_folder()).filePath("sys.ini"));
    EXPECT_EQ(tmp_folder(), QDir(program_folder()).filePath("tmp"));
    EXPECT_TRUE(QFileInfo(tmp_folder()).isDir());
    if (!saved.isEmpty())
        qputenv("NEWSVANE_HOME", saved);
}

TEST(Folders, HomeVariableMovesPerInstallationFiles) {
    TempHome home;
    EXPECT_EQ(home_folder(), home.path());
    EXPECT_EQ(sys_ini_path(), home.file("sys.ini"));
    // The data folder does not exist yet; calling data_folder() creates it, as the later isDir
    // checks show.
    EXPECT_FALSE(QFileInfo::exists(home.file("data")));
    EXPECT_EQ(data_folder(), home.file("data"));
    EXPECT_EQ(tmp_folder(), home.file("tmp"));
    EXPECT_TRUE(QFileInfo(home.file("data")).isDir());
    EXPECT_TRUE(QFileInfo(home.file("tmp")).isDir());
}

TEST(Folders, SystemWideInstallationKeepsItsFilesApart) {
    QTemporaryDir root;
    const QDir prefix(root.path());
    prefix.mkpath("usr/bin");
    prefix.mkpath("usr/share/newsvane");
    prefix.mkpath("staged/img");
    QFile ini(prefix.filePath("usr/share/newsvane/sys.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[ustawienia]\r\ndsptime=5\r\n");
    ini.close();

    // For usr/bin the files folder is usr/share/newsvane, where sys.ini lies; for staged, which
    // has img inside it, the folder itself is used.
    EXPECT_EQ(installation_files_folder_for(prefix.filePath("usr/bin")),
              prefix.filePath("usr/share/newsvane"));
    EXPECT_EQ(installation_files_folder_for(prefix.filePath("staged")), prefix.filePath("staged"));

    const QString bin = prefix.filePath("usr/bin");
    const QString data_home = prefix.filePath("home/.local/share");
    // A given folder wins; with the flag true the program's folder is used; otherwise the folder
    // is data_home/newsvane.
    EXPECT_EQ(choose_home_folder("/elsewhere", bin, false, data_home), "/elsewhere");
    EXPECT_EQ(choose_home_folder("", bin, true, data_home), bin);
    EXPECT_EQ(choose_home_folder("", bin, false, data_home), data_home + "/newsvane");

    // First start: the user's folder gets the default settings, once.
    const QString home = data_home + "/newsvane";
    prepare_home_folder(home, prefix.filePath("usr/share/newsvane"));
    QFile copied(home + "/sys.ini");
    ASSERT_TRUE(copied.open(QIODevice::ReadWrite));
    EXPECT_EQ(copied.readAll(), "[ustawienia]\r\ndsptime=5\r\n");
    // The copy must not be readable by group or others.
    EXPECT_EQ(copied.permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    copied.write("x=1\r\n");
    copied.close();
    // A second call finds sys.ini present and leaves the user's edits in place.
    prepare_home_folder(home, prefix.filePath("usr/share/newsvane"));
    QFile kept(home + "/sys.ini");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().endsWith("x=1\r\n")) << "the user's settings stay";
}
