#pragma once

#include <QProcess>
#include <QString>

namespace newsvane::test {

// A program of the staged installation folder (NEWSVANE_STAGE_DIR).
QString staged_program(const char* name);

// Runs that program to its end (60 s at most) while serving this thread's
// event loop, so a message receiver of the test can answer it. The exit code,
// or -1 when it did not start or did not end normally.
int run_staged_program(QProcess& process, const char* name);

} // namespace newsvane::test
