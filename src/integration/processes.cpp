#include "integration/processes.h"

#include "integration/folders.h"
#include "integration/log.h"
#include "integration/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace newsvane {

namespace {

// The file name of a process's executable: the target of /proc/<pid>/exe, or
// for processes whose link cannot be read, the first word of its command line.
QString process_file_name(const QString& pid) {
    const QString proc = QStringLiteral("/proc/") + pid;
    QString exe = QFile::symLinkTarget(proc + QStringLiteral("/exe"));
    exe.remove(QStringLiteral(" (deleted)"));
    if (exe.isEmpty()) {
        QFile cmdline(proc + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            return {};
        exe = QString::fromLocal8Bit(cmdline.readAll().split('\0').value(0));
    }
    return QFileInfo(exe).fileName();
}

// The real user id of a process (the first number of the Uid: line), or -1.
qint64 process_real_uid(const QString& pid) {
    QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // /proc files give their size as 0: they are read whole, not up to a size.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines)
        if (line.startsWith("Uid:"))
            return line.mid(4).simplified().split(' ').value(0).toLongLong();
    return -1;
}

// NEWSVANE_HOME as the process was started with; empty when it had none.
QString process_home_variable(const QString& pid) {
    QFile environ(QStringLiteral("/proc/") + pid + QStringLiteral("/environ"));
    if (!environ.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> entries = environ.readAll().split('\0');
    for (const QByteArray& entry : entries)
        if (entry.startsWith("NEWSVANE_HOME="))
            return QFile::decodeName(entry.mid(14));
    return {};
}

QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The installation a process of ours belongs to: its NEWSVANE_HOME (taken
// from its own working folder when relative) or its program's folder.
QString process_installation(const QString& pid) {
    const QString proc = QStringLiteral("/proc/") + pid;
    const QString home = process_home_variable(pid);
    if (!home.isEmpty()) {
        const QString cwd = QFile::symLinkTarget(proc + QStringLiteral("/cwd"));
        return resolved(QDir(cwd).absoluteFilePath(home));
    }
    QString exe = QFile::symLinkTarget(proc + QStringLiteral("/exe"));
    exe.remove(QStringLiteral(" (deleted)"));
    return resolved(QFileInfo(exe).absolutePath());
}

// Argument vector for execv, built before fork so the child only makes system calls.
struct ExecArgs {
    std::vector<QByteArray> storage;
    std::vector<char*> argv;

    ExecArgs(const QString& path, const QStringList& arguments) {
        storage.push_back(QFile::encodeName(path));
        for (const QString& a : arguments)
            storage.push_back(a.toLocal8Bit());
        for (QByteArray& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
    }
};

// In the grandchild: detach, lower the priority, redirect the standard streams,
// close every other descriptor but the report pipe, then exec.
[[noreturn]] void exec_child(const ExecArgs& args, Priority priority, int null_fd, int report_fd) {
    setsid();
    if (priority == Priority::idle) {
        setpriority(PRIO_PROCESS, 0, 19);
        sched_param param{};
        sched_setscheduler(0, SCHED_IDLE, &param);
    }
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    if (report_fd > 3)
        close_range(3, report_fd - 1, 0);
    close_range(report_fd + 1, ~0U, 0);
    execv(args.argv[0], args.argv.data());
    const int err = errno;
    (void)!write(report_fd, &err, sizeof err);
    _exit(127);
}

// Reads exactly size bytes unless the pipe closes first; the count read.
size_t read_full(int fd, void* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return done;
}

} // namespace

QString installation_identity() {
    const QString home = qEnvironmentVariable("NEWSVANE_HOME");
    return resolved(home.isEmpty() ? program_folder() : QDir(home).absolutePath());
}

int count_running(const QString& file_name) {
    const QString wanted = file_name.trimmed();
    if (wanted.isEmpty())
        return 0;
    const qint64 uid = getuid();
    const QString installation = installation_identity();
    const QString self = QString::number(getpid());
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        if (process_file_name(entry).trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // This process is always of its own installation (its /proc environment
        // shows the variables it started with, not those it set since).
        if (entry == self ||
            (process_real_uid(entry) == uid && process_installation(entry) == installation))
            ++count;
    }
    return count;
}

bool is_exe_running(const QString& file_name) {
    return count_running(file_name) >= 2;
}

// A double fork leaves the program a child of init, so nobody has to reap it;
// the pipe carries the grandchild's id and, if execv fails, its errno.
qint64 start_detached(const QString& path, const QStringList& arguments, Priority priority) {
    const ExecArgs args(path, arguments);
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2];
    if (null_fd < 0 || pipe2(report, O_CLOEXEC) != 0) {
        if (null_fd >= 0)
            close(null_fd);
        qCWarning(lcIntegration) << "cannot prepare the start of" << path << strerror(errno);
        return 0;
    }
    const pid_t child = fork();
    if (child == 0) {
        const pid_t grandchild = fork();
        if (grandchild == 0)
            exec_child(args, priority, null_fd, report[1]);
        (void)!write(report[1], &grandchild, sizeof grandchild);
        _exit(0);
    }
    close(report[1]);
    close(null_fd);
    pid_t pid = -1;
    int exec_error = 0;
    if (child > 0) {
        waitpid(child, nullptr, 0);
        if (read_full(report[0], &pid, sizeof pid) != sizeof pid)
            pid = -1;
        else if (read_full(report[0], &exec_error, sizeof exec_error) == sizeof exec_error)
            pid = -1;
    }
    close(report[0]);
    if (pid <= 0) {
        qCWarning(lcIntegration) << "cannot start" << path << strerror(exec_error);
        return 0;
    }
    return pid;
}

qint64 start_hidden(const QString& file_name) {
    return start_detached(QDir(program_folder()).filePath(file_name), {}, Priority::idle);
}

qint64 start_popup() {
    return start_detached(QDir(program_folder()).filePath(QString::fromLatin1(kPopupProgram)), {},
                          Priority::normal);
}

QString launch_token() {
    return read_setting(QStringLiteral("ustawienia"), QStringLiteral("launchtoken"),
                        QStringLiteral("NvDs"));
}

qint64 start_page_browser(const QString& address, const QString& caption, const QString& text,
                          const QString& link) {
    const QString path = QDir(program_folder()).filePath(QString::fromLatin1(kBrowserProgram));
    return start_detached(path, {launch_token(), address, caption, text, link}, Priority::normal);
}

} // namespace newsvane
