#pragma once

#include <QString>
#include <QStringList>

// Finding and starting Newsvane's programs. Every program lives in the program
// folder and is started by its full path, detached, without a shell, with its
// arguments as separate items; no start waits for the new process.
namespace newsvane {

inline constexpr char kReaderProgram[] = "newsvane";
inline constexpr char kFetcherProgram[] = "newsvanereader";
inline constexpr char kMaintenanceProgram[] = "vanechan";
inline constexpr char kPopupProgram[] = "vanemsg";
inline constexpr char kBrowserProgram[] = "newsvanedsp";

// Who "another copy" may be: this real user and this installation, that is
// NEWSVANE_HOME (resolved) when set, otherwise the program folder (resolved).
QString installation_identity();

// The number of running processes whose executable file name (no folder)
// equals file_name, both trimmed and compared without regard to case, that
// run as this real user for this installation. Other users' copies, and
// copies for another installation folder, do not count.
int count_running(const QString& file_name);

// True when two or more processes run under that name, so a program that
// tests its own name learns whether another copy runs.
bool is_exe_running(const QString& file_name);

enum class Priority {
    normal,
    idle, // nice 19 and the SCHED_IDLE policy
};

// Starts the program at path with its own session, standard streams on
// /dev/null and no inherited descriptors. The new process's id, or 0 when it
// could not be started (the failure goes to the log only).
qint64 start_detached(const QString& path, const QStringList& arguments, Priority priority);

// Starts a program of the program folder, without arguments, at idle priority.
qint64 start_hidden(const QString& file_name);

// Starts the notification pop-up, without arguments, at normal priority.
qint64 start_popup();

// The token every launcher of the browser program passes first; a setting
// (ustawienia/launchtoken) with a 4-character default.
QString launch_token();

// Starts the browser program on a page: the launch token, the address, the
// window caption, a text and a link address, at normal priority.
qint64 start_page_browser(const QString& address, const QString& caption, const QString& text,
                          const QString& link);

} // namespace newsvane
