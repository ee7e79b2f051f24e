/*
 * Copies the warnings, errors and fatal messages of the newsvane.* categories into a size-limited
 * log file, while standard error keeps what the logging rules allowed. install_log_file chains a
 * category filter and a message handler in front of Qt's. The filter records which of warning and
 * critical the rules enabled for each category, then turns both on. The handler appends each such
 * message to the file and passes it on only when the recorded levels allow it. One process-wide
 * LogState, guarded by its mutex, holds the program name, the recorded levels and the chained
 * callbacks.
 */
#include "integration/log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <mutex>

// Each category starts enabled from critical up; the filter installed by install_log_file changes
// that per category.
Q_LOGGING_CATEGORY(lcIntegration, "newsvane.integration", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcFeeds, "newsvane.feeds", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcStorage, "newsvane.storage", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcFetcher, "newsvane.fetcher", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcReader, "newsvane.reader", QtCriticalMsg)

namespace newsvane {

namespace {

// The levels each of our categories had on before the log file took its
// warnings: only those reach standard error.
struct StderrLevels {
    bool warning = false;
    bool critical = false;
};

struct LogState {
    std::mutex mutex;
    QString program;
    // Keyed by category name; a category the filter has not seen reads as all levels off.
    QHash<QByteArray, StderrLevels> stderr_levels;
    QLoggingCategory::CategoryFilter previous_filter = nullptr;
    QtMessageHandler previous_handler = nullptr;
    bool installed = false;
};

LogState& state() {
    static LogState value;
    return value;
}

bool is_ours(const char* category) {
    // 9 is the length of "newsvane.", so only names with that prefix match; a null category is not
    // ours.
    return category && qstrncmp(category, "newsvane.", 9) == 0;
}

bool is_logged(QtMsgType type) {
    return type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
}

// Runs under Qt's lock of the category registry.
void filter(QLoggingCategory* category) {
    LogState& log = state();
    // The previous filter runs first, so the levels recorded below are the ones the rules gave,
    // before this filter forces them on.
    if (log.previous_filter)
        log.previous_filter(category);
    if (!is_ours(category->categoryName()))
        return;
    {
        std::lock_guard lock(log.mutex);
        log.stderr_levels.insert(category->categoryName(),
                                 {category->isWarningEnabled(), category->isCriticalEnabled()});
    }
    category->setEnabled(QtWarningMsg, true);
    category->setEnabled(QtCriticalMsg, true);
}

bool on_stderr(const char* category, QtMsgType type) {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    const StderrLevels levels = log.stderr_levels.value(category);
    // Fatal messages always reach standard error; a warning follows the recorded warning level,
    // and a critical message follows the critical one.
    return type == QtFatalMsg || (type == QtWarningMsg ? levels.warning : levels.critical);
}

const char* level_name(QtMsgType type) {
    return type == QtWarningMsg ? "ostrzeżenie" : "błąd";
}

// A file past the limit with this line moves to newsvane.log.1 first.
void append_line(const QByteArray& line) {
    const QString path = log_file_path();
    QDir().mkpath(QFileInfo(path).path());
    // A missing file has size 0. A file of 1,048,400 bytes plus a 300-byte line exceeds 1,048,576,
    // so the file replaces any older .1 and the line starts a new file.
    if (QFileInfo(path).size() + line.size() > kLogFileLimit) {
        const QString old = path + QStringLiteral(".1");
        QFile::remove(old);
        QFile::rename(path, old);
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line);
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogState& log = state();
    const bool ours = is_ours(context.category);
    if (ours && is_logged(type)) {
        QString program;
        {
            std::lock_guard lock(log.mutex);
            program = log.program;
        }
        // Newlines become spaces, so each message stays one line of the file.
        const QString line =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QLatin1Char(' ') + program + QLatin1Char(' ') + QString::fromUtf8(level_name(type)) +
            QLatin1Char(' ') + QString::fromLatin1(context.category) + QStringLiteral(": ") +
            QString(message).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
        // Held across the size check, the rename and the write, so two threads never rotate or
        // append at once.
        std::lock_guard lock(log.mutex);
        append_line(line.toUtf8());
    }
    // Debug and info messages, and other categories' messages, always go to the previous handler.
    if (ours && is_logged(type) && !on_stderr(context.category, type))
        return;
    if (log.previous_handler)
        log.previous_handler(type, context, message);
}

} // namespace

QString log_file_path() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir(base).filePath(QStringLiteral("newsvane/newsvane.log"));
}

void install_log_file(const QString& program) {
    LogState& log = state();
    {
        std::lock_guard lock(log.mutex);
        log.program = program;
        if (log.installed)
            return;
        log.installed = true;
    }
    // Installing the filter applies it at once to every existing category, so the handler must be
    // in place before any warning is forced on.
    log.previous_handler = qInstallMessageHandler(handler);
    log.previous_filter = QLoggingCategory::installFilter(filter);
}

} // namespace newsvane
