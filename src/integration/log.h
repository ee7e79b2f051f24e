#pragma once

#include <QLoggingCategory>
#include <QString>

// Errors the system swallows by design are written here. On standard error
// all categories are off unless QT_LOGGING_RULES turns them on
// ("newsvane.*=true"); a program that installs the log file writes their
// warnings and errors there in any case.
Q_DECLARE_LOGGING_CATEGORY(lcIntegration)
Q_DECLARE_LOGGING_CATEGORY(lcFeeds)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcFetcher)
Q_DECLARE_LOGGING_CATEGORY(lcReader)

namespace newsvane {

// Past this size the log file becomes newsvane.log.1 and a new one starts.
inline constexpr qint64 kLogFileLimit = 1024 * 1024;

// $XDG_STATE_HOME/newsvane/newsvane.log ($HOME/.local/state when the
// variable is unset or not an absolute path).
QString log_file_path();

// From now on the warnings and errors of the newsvane.* categories are
// appended to the log file, one line each: time, program, category and
// message. Standard error keeps the rules it had. program names the writer
// in the lines; a second call only changes the name.
void install_log_file(const QString& program);

} // namespace newsvane
