#pragma once

#include <QString>
#include <QTemporaryDir>

namespace newsvane::test {

// A throwaway installation folder for one test: NEWSVANE_HOME,
// XDG_CONFIG_HOME and XDG_STATE_HOME (the log file's) point into it while
// the object lives.
class TempHome {
  public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }
    // Writes a file below the folder, creating its parent folders.
    void write(const QString& relative, const QByteArray& content) const;
    QByteArray read(const QString& relative) const;

  private:
    QTemporaryDir dir_;
    QByteArray old_home_;
    QByteArray old_config_;
    QByteArray old_state_;
};

// A test fixture file from tests/fixtures.
QString fixture_path(const QString& relative);
QByteArray fixture(const QString& relative);

} // namespace newsvane::test
