// newsvane: the reader. One copy runs per user; a second start hands its
// feed address to the running one and ends.
#include "integration/log.h"
#include "reader/MainForm.h"
#include "reader/startup.h"
#include "storage/GlAdoDs.h"
#include "storage/ado_data_module.h"
#include "storage/relauncher.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The connection failure is shown once per run; repeats go to the log.
void report_connection_failure_once(const QString& message) {
    static bool shown = false;
    if (shown) {
        qCWarning(lcReader) << message;
        return;
    }
    shown = true;
    QMessageBox::warning(nullptr, QStringLiteral("Newsvane"), message);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Newsvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = app.arguments().mid(1);

    newsvane::Tado_data_mod::set_failure_reporter(report_connection_failure_once);
    newsvane::Tado_data_mod data;

    if (newsvane::another_reader_runs()) {
        newsvane::hand_over_to_running_reader(arguments);
        return 0;
    }

    newsvane::TGlAdoDs_mod queries(data, newsvane::QueryModuleRole::reader);
    newsvane::TSynchrListaTimerThread* relauncher = newsvane::start_relauncher();
    newsvane::TfrmMain window(queries, arguments);
    QObject::connect(
        &window, &newsvane::TfrmMain::program_end_requested, &app,
        [relauncher] {
            newsvane::stop_relauncher(relauncher);
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    window.listen_for_messages();
    window.show();
    return app.exec();
}
