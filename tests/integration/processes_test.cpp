/*
 * Starts copies of an idle helper program from the program folder and checks several things: how
 * count_running and is_exe_running count processes by file name, user and installation folder;
 * what scheduling start_hidden and start_detached give; and that arguments pass without a shell.
 * Started records the pids a test starts, then kills them and waits for them at scope exit, so
 * each count_running begins from zero. Nice, policy and session are read back from
 * /proc/<pid>/stat through stat_fields.
 */
#include "integration/folders.h"
#include "integration/processes.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sched.h>
#include <unistd.h>

using namespace newsvane;

namespace {

const QString kHelper = QStringLiteral("NvIdleHelper");

QString helper_path() {
    return QDir(program_folder()).filePath(kHelper);
}

// A process counts as alive while its /proc exe link still resolves; an empty target counts as
// ended.
bool is_alive(qint64 pid) {
    return !QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).isEmpty();
}

// Ends the helpers a test started, whatever the test's outcome, and lets the
// kernel retire them before the next test counts.
struct Started {
    QList<qint64> pids;
    ~Started() {
        for (qint64 pid : pids)
            kill(pid_t(pid), SIGKILL);
        // Each pid is polled for up to 200 × 10 ms = 2 s.
        for (qint64 pid : pids)
            for (int i = 0; i < 200 && is_alive(pid); ++i)
                QThread::msleep(10);
    }
    qint64 add(qint64 pid) {
        // Only pids above zero are kept, because a failed start returns 0 and kill(0, SIGKILL)
        // would hit the test's own process group. Returning the pid lets the call sit inside
        // ASSERT_GT.
        if (pid > 0)
            pids.append(pid);
        return pid;
    }
};

// Fields of /proc/<pid>/stat after the command name: index 0 is field 3.
QStringList stat_fields(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(f.readAll());
    // The command name sits in parentheses and may itself hold spaces or ')'. The split therefore
    // starts two characters past the last ')', skipping it and the space after it.
    return text.mid(text.lastIndexOf(u')') + 2).split(u' ');
}

} // namespace

TEST(Processes, CountsByFileNameWithoutRegardToCase) {
    Started started;
    ASSERT_EQ(count_running(kHelper), 0);
    ASSERT_GT(started.add(start_detached(helper_path(), {}, Priority::normal)), 0);

    // A padded, upper-case spelling still finds the one copy, so the name is trimmed and matched
    // without case.
    EXPECT_EQ(count_running(QStringLiteral("nvidlehelper")), 1);
    EXPECT_EQ(count_running(QStringLiteral("  NVIDLEHELPER ")), 1);
    // is_exe_running needs a second copy: with one it is false, and with two, below, it is true.
    EXPECT_FALSE(is_exe_running(kHelper)) << "one copy is not 'running' for the two-copy test";
    EXPECT_EQ(count_running(QStringLiteral("NvIdle")), 0) << "whole names only";

    ASSERT_GT(started.add(start_detached(helper_path(), {}, Priority::normal)), 0);
    EXPECT_EQ(count_running(QStringLiteral("nvIDLEhelper")), 2);
    EXPECT_TRUE(is_exe_running(QStringLiteral("nvidlehelper")));
}

TEST(Processes, TheTestProgramFindsItselfOnce) {
    const QString self = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName();
    EXPECT_EQ(count_running(self.toUpper()), 1);
    EXPECT_FALSE(is_exe_running(self));
}

TEST(Processes, HiddenStartRunsAtIdlePriority) {
    Started started;
    const qint64 pid = started.add(start_hidden(kHelper));
    ASSERT_GT(pid, 0);
    const QStringList fields = stat_fields(pid);
    // Index 38 is the highest one read, so at least 39 fields are required. Index 16 is stat field
    // 19 (nice), 38 is field 41 (policy) and 3 is field 6 (session id).
    ASSERT_GT(fields.size(), 38);
    EXPECT_EQ(fields[16].toInt(), 19) << "nice";
    EXPECT_EQ(fields[38].toInt(), SCHED_IDLE) << "scheduling policy";
    EXPECT_NE(fields[3].toLongLong(), qint64(getpid())) << "the test is not its session";
}

TEST(Processes, NormalStartKeepsNormalPriority) {
    Started started;
    const qint64 pid = started.add(start_detached(helper_path(), {}, Priority::normal));
    ASSERT_GT(pid, 0);
    const QStringList fields = stat_fields(pid);
    ASSERT_GT(fields.size(), 38);
    EXPECT_EQ(fields[16].toInt(), 0);
    EXPECT_EQ(fields[38].toInt(), SCHED_OTHER);
}

TEST(Processes, ArgumentsReachTheProgramAsSeparateItemsWithoutAShell) {
    // Both the folder and the program copy have spaces in their names, and the arguments carry
    // quotes, $HOME, a semicolon and Polish letters. Any shell in between would split, expand or
    // run them.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/nv folder XXXXXX"));
    const QString copy = dir.filePath(QStringLiteral("Nv Helper"));
    ASSERT_TRUE(QFile::copy(helper_path(), copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    const QString out = dir.filePath(QStringLiteral("out file.txt"));
    const QStringList args{out, QStringLiteral("a b"), QStringLiteral("\"q\" $HOME; ls"),
                           QStringLiteral("Zażółć")};

    Started started;
    ASSERT_GT(started.add(start_detached(copy, args, Priority::normal)), 0);
    QByteArray written;
    // Polls for up to 500 × 10 ms = 5 s until the last argument shows up, because the detached
    // helper writes the file in its own time.
    for (int i = 0; i < 500 && !written.contains("Zażółć"); ++i) {
        QThread::msleep(10);
        QFile f(out);
        if (f.open(QIODevice::ReadOnly))
            written = f.readAll();
    }
    // The file holds one line per item with the program path first, so the expected list is the
    // copy's path followed by the four arguments.
    EXPECT_EQ(QString::fromUtf8(written).split(u'\n', Qt::SkipEmptyParts),
              QStringList{copy} + args);
}

TEST(Processes, MissingProgramGivesNoProcess) {
    EXPECT_EQ(start_hidden(QStringLiteral("no-such-program")), 0);
    EXPECT_EQ(start_detached(QStringLiteral("/nonexistent/x"), {}, Priority::idle), 0);
}

TEST(Processes, LaunchTokenIsASettingWithAFourCharacterDefault) {
    newsvane::test::TempHome home;
    // With no setting the token has four characters; a launchtoken value in [ustawienia] then
    // replaces it.
    EXPECT_EQ(launch_token().size(), 4);
    home.write("sys.ini", "[ustawienia]\nlaunchtoken=Ab12\n");
    EXPECT_EQ(launch_token(), "Ab12");
}

// Only copies of this real user for this installation count: a copy run as
// another user (the test runs as root and hands one to nobody) or for another
// installation folder is not "another copy" of ours.
TEST(Processes, CountsOnlyThisUsersCopiesForThisInstallation) {
    if (getuid() != 0)
        GTEST_SKIP() << "starting a process as another user needs root";
    Started started;
    ASSERT_EQ(count_running(kHelper), 0);
    ASSERT_GT(started.add(start_detached(QStringLiteral("/usr/bin/setpriv"),
                                         {QStringLiteral("--reuid=nobody"),
                                          QStringLiteral("--regid=nogroup"),
                                          QStringLiteral("--clear-groups"), helper_path()},
                                         Priority::normal)),
              0);
    const qint64 other_user = started.pids.last();
    // setpriv keeps its pid while it execs the helper, so the loop waits up to 2 s until the exe
    // link names the helper; only then does the copy count as one of kHelper's.
    for (int i = 0;
         i < 200 && QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(other_user)))
                            .fileName() != kHelper;
         ++i)
        QThread::msleep(10);
    ASSERT_TRUE(is_alive(other_user)) << "nobody cannot run " << helper_path().toStdString();

    QTemporaryDir other_home;
    const QByteArray old_home = qgetenv("NEWSVANE_HOME");
    // The child inherits NEWSVANE_HOME, so this copy belongs to another installation folder. The
    // old value is restored straight after, so that later starts and this process's own count use
    // the original.
    qputenv("NEWSVANE_HOME", other_home.path().toUtf8());
    ASSERT_GT(started.add(start_detached(helper_path(), {}, Priority::normal)), 0);
    if (old_home.isEmpty())
        qunsetenv("NEWSVANE_HOME");
    else
        qputenv("NEWSVANE_HOME", old_home);
    EXPECT_EQ(count_running(kHelper), 0);

    ASSERT_GT(started.add(start_detached(helper_path(), {}, Priority::normal)), 0);
    // Of the three copies, only this last one, with the same user and the same folder, is counted.
    EXPECT_EQ(count_running(kHelper), 1);
    EXPECT_FALSE(is_exe_running(kHelper));
}
