/*
 * Resolves programs under NEWSVANE_STAGE_DIR and runs one to its end while serving this thread's
 * event loop.
 */
#include "support/staged_program.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace newsvane::test {

QString staged_program(const char* name) {
    return qEnvironmentVariable("NEWSVANE_STAGE_DIR") + u'/' + QString::fromLatin1(name);
}

int run_staged_program(QProcess& process, const char* name) {
    process.setProgram(staged_program(name));
    process.start();
    if (!process.waitForStarted())
        return -1;
    QElapsedTimer timer;
    timer.start();
    // Alternates 20 ms of event processing with a 20 ms wait, until the program ends or 60000 ms
    // pass.
    while (process.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(20);
    }
    if (process.state() != QProcess::NotRunning) {
        // A program that hangs fails the test instead of passing as exit code 0.
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // A crash gives -1 even when the reported exit code would be 0.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace newsvane::test
