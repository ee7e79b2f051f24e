/*
 * Points three environment variables into a fresh temporary folder for the object's lifetime and
 * restores them on destruction. It also reads and writes files below that folder and below the
 * fixtures folder named by NEWSVANE_FIXTURES.
 */
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace newsvane::test {

namespace {

void restore(const char* name, const QByteArray& value) {
    // A null saved value stands for a variable that was unset, so the variable is removed rather
    // than set empty.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

QByteArray saved(const char* name) {
    return qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray();
}

} // namespace

TempHome::TempHome()
    : old_home_(saved("NEWSVANE_HOME")), old_config_(saved("XDG_CONFIG_HOME")),
      old_state_(saved("XDG_STATE_HOME")) {
    qputenv("NEWSVANE_HOME", QFile::encodeName(dir_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(QStringLiteral(".config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.filePath(QStringLiteral(".local/state"))));
}

TempHome::~TempHome() {
    restore("NEWSVANE_HOME", old_home_);
    restore("XDG_CONFIG_HOME", old_config_);
    restore("XDG_STATE_HOME", old_state_);
}

void TempHome::write(const QString& relative, const QByteArray& content) const {
    const QString path = file(relative);
    // Parent folders are created first; if the file still cannot be opened, nothing is written and
    // no error is raised.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QByteArray TempHome::read(const QString& relative) const {
    QFile f(file(relative));
    // A missing or unreadable file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString fixture_path(const QString& relative) {
    return QDir(qEnvironmentVariable("NEWSVANE_FIXTURES")).filePath(relative);
}

QByteArray fixture(const QString& relative) {
    QFile f(fixture_path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace newsvane::test
