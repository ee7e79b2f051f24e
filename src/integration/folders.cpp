#include "integration/folders.h"

#include <QDir>
#include <QFileInfo>

namespace newsvane {

namespace {

QString ensured(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

} // namespace

QString program_folder()
{
    // The running executable's folder; works without an application object.
    const QFileInfo exe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    return exe.absolutePath();
}

QString home_folder()
{
    const QString home = qEnvironmentVariable("NEWSVANE_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return program_folder();
}

QString sys_ini_path() { return QDir(home_folder()).filePath(QStringLiteral("sys.ini")); }

QString tmp_folder() { return ensured(QDir(home_folder()).filePath(QStringLiteral("tmp"))); }

QString data_folder() { return ensured(QDir(home_folder()).filePath(QStringLiteral("data"))); }

QString program_file(const QString& relative) { return QDir(program_folder()).filePath(relative); }

QString tmp_installation_file(const QString& name) {
    const QString own = QDir(tmp_folder()).filePath(name);
    return QFileInfo::exists(own) ? own : program_file(QStringLiteral("tmp/") + name);
}

} // namespace newsvane
