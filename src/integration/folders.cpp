/*
 * Decides where the programs, their installation files and the per-installation folder with
 * sys.ini, data/ and tmp/ are, and creates folders when they are first needed. The path functions
 * recompute their result from the executable's location and the environment on every call.
 * home_folder seeds a fresh per-user folder with the default sys.ini. tmp_folder accepts only a
 * real folder owned by the user, and otherwise falls back to a private folder under
 * XDG_RUNTIME_DIR.
 */
#include "integration/folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace newsvane {

namespace {

QString ensured(const QString& path) {
    QDir().mkpath(path);
    return path;
}

// Unlike the XDG helper of the desktop registration, this takes any non-empty value, relative or
// not.
QString xdg_data_home() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::home().filePath(QStringLiteral(".local/share"));
}

// A directory itself (no link to one) that belongs to this user: work files
// written there stay there.
bool is_own_real_folder(const QString& path) {
    // lstat does not follow links, so a link to a folder fails S_ISDIR; the owner must also be the
    // effective user.
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid();
}

void warn_once(const QString& text) {
    // The set and its mutex are shared by all threads, so each text is printed at most once per
    // process.
    static std::mutex mutex;
    static QSet<QString> said;
    std::lock_guard lock(mutex);
    if (!said.contains(text)) {
        said.insert(text);
        qWarning().noquote() << text;
    }
}

// Copies the installation's own tmp/ files (stylesheet, local pages) that the
// folder lacks; only regular files of a real folder are read.
void copy_installation_tmp_files(const QString& folder) {
    const QString source = program_file(QStringLiteral("tmp"));
    struct stat info {};
    if (lstat(QFile::encodeName(source).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    // Linked entries are skipped, and files already in the folder are never replaced, so changes
    // made there stay.
    const QFileInfoList files = QDir(source).entryInfoList(QDir::Files | QDir::NoSymLinks);
    for (const QFileInfo& file : files) {
        const QString copy = QDir(folder).filePath(file.fileName());
        if (!QFileInfo::exists(copy))
            QFile::copy(file.filePath(), copy);
    }
}

// When tmp/ of the installation is a link, another user's folder or no folder
// at all, the programs work in a private folder under $XDG_RUNTIME_DIR, one
// per installation. Empty (with a message) when there is none to be had.
QString private_tmp_folder(const QString& home) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !is_own_real_folder(runtime)) {
        warn_once(QStringLiteral("Newsvane: %1/tmp is not a folder of this user and "
                                 "XDG_RUNTIME_DIR is not usable; no work files are written.")
                      .arg(home));
        return {};
    }
    // The name comes from the first 12 hex digits of the SHA-1 of the absolute home path, so each
    // installation gets its own folder and the same one on every run.
    const QByteArray hash = QCryptographicHash::hash(QFileInfo(home).absoluteFilePath().toUtf8(),
                                                     QCryptographicHash::Sha1)
                                .toHex()
                                .left(12);
    const QString folder =
        QDir(runtime).filePath(QStringLiteral("newsvane-tmp-") + QString::fromLatin1(hash));
    // The result is not checked: an existing folder is fine, and the ownership check below catches
    // a folder of another user or a link in its place.
    mkdir(QFile::encodeName(folder).constData(), 0700);
    if (!is_own_real_folder(folder)) {
        warn_once(QStringLiteral("Newsvane: cannot use the private folder %1.").arg(folder));
        return {};
    }
    warn_once(QStringLiteral("Newsvane: %1/tmp is not a folder of this user; work files go "
                             "to %2.")
                  .arg(home, folder));
    copy_installation_tmp_files(folder);
    return folder;
}

} // namespace

QString program_folder() {
    // The running executable's folder; works without an application object.
    const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return exe.absolutePath();
}

QString installation_files_folder_for(const QString& programs) {
    const QDir folder(programs);
    // An img folder beside the programs marks an installation folder; otherwise ../share/newsvane
    // is used when it exists (/usr/bin gives /usr/share/newsvane), and the program folder is the
    // last resort.
    if (folder.exists(QStringLiteral("img")))
        return folder.absolutePath();
    const QString shared = folder.absoluteFilePath(QStringLiteral("../share/newsvane"));
    if (QFileInfo::exists(shared))
        return QDir::cleanPath(shared);
    return folder.absolutePath();
}

QString choose_home_folder(const QString& env_home, const QString& programs, bool programs_writable,
                           const QString& data_home) {
    // Example: with NEWSVANE_HOME empty, programs in /usr/bin that are not writable, and data_home
    // /home/u/.local/share, the result is /home/u/.local/share/newsvane.
    if (!env_home.isEmpty())
        return QDir(env_home).absolutePath();
    if (programs_writable)
        return programs;
    return QDir(data_home).filePath(QStringLiteral("newsvane"));
}

void prepare_home_folder(const QString& home, const QString& defaults) {
    QDir().mkpath(home);
    const QString ini = QDir(home).filePath(QStringLiteral("sys.ini"));
    if (!QFileInfo::exists(ini))
        QFile::copy(QDir(defaults).filePath(QStringLiteral("sys.ini")), ini);
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
}

QString home_folder() {
    const QString programs = program_folder();
    // Seeding runs only for a folder other than the program folder, only while NEWSVANE_HOME is
    // unset, and only while the folder has no sys.ini, so it happens on first use.
    const QString home = choose_home_folder(qEnvironmentVariable("NEWSVANE_HOME"), programs,
                                            QFileInfo(programs).isWritable(), xdg_data_home());
    // A per-user folder is made on first use, with the default settings.
    if (home != programs && qEnvironmentVariableIsEmpty("NEWSVANE_HOME") &&
        !QFileInfo::exists(QDir(home).filePath(QStringLiteral("sys.ini"))))
        prepare_home_folder(home, installation_files_folder_for(programs));
    return home;
}

QString sys_ini_path() {
    return QDir(home_folder()).filePath(QStringLiteral("sys.ini"));
}

QString tmp_folder() {
    const QString home = home_folder();
    const QString tmp = QDir(home).filePath(QStringLiteral("tmp"));
    // The mode applies only to a new folder. A link or a foreign folder named tmp sends the work
    // files to the private folder, which may be empty.
    mkdir(QFile::encodeName(tmp).constData(), 0755);
    if (is_own_real_folder(tmp))
        return tmp;
    return private_tmp_folder(home);
}

QString data_folder() {
    return ensured(QDir(home_folder()).filePath(QStringLiteral("data")));
}

QString program_file(const QString& relative) {
    return QDir(installation_files_folder_for(program_folder())).filePath(relative);
}

QString tmp_installation_file(const QString& name) {
    const QString own = QDir(tmp_folder()).filePath(name);
    // tmp_folder may fall back to the private folder, whose copied files then take precedence over
    // the installation's tmp/.
    return QFileInfo::exists(own) ? own : program_file(QStringLiteral("tmp/") + name);
}

} // namespace newsvane
