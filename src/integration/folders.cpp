#include "integration/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace newsvane {

namespace {

QString ensured(const QString& path) {
    QDir().mkpath(path);
    return path;
}

QString xdg_data_home() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return xdg;
    return QDir::home().filePath(QStringLiteral(".local/share"));
}

} // namespace

QString program_folder() {
    // The running executable's folder; works without an application object.
    const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return exe.absolutePath();
}

QString installation_files_folder_for(const QString& programs) {
    const QDir folder(programs);
    if (folder.exists(QStringLiteral("img")))
        return folder.absolutePath();
    const QString shared = folder.absoluteFilePath(QStringLiteral("../share/newsvane"));
    if (QFileInfo::exists(shared))
        return QDir::cleanPath(shared);
    return folder.absolutePath();
}

QString choose_home_folder(const QString& env_home, const QString& programs, bool programs_writable,
                           const QString& data_home) {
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
    return ensured(QDir(home_folder()).filePath(QStringLiteral("tmp")));
}

QString data_folder() {
    return ensured(QDir(home_folder()).filePath(QStringLiteral("data")));
}

QString program_file(const QString& relative) {
    return QDir(installation_files_folder_for(program_folder())).filePath(relative);
}

QString tmp_installation_file(const QString& name) {
    const QString own = QDir(tmp_folder()).filePath(name);
    return QFileInfo::exists(own) ? own : program_file(QStringLiteral("tmp/") + name);
}

} // namespace newsvane
