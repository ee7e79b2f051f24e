// newsvane: the reader. One copy runs per user; a second start hands its
// feed address to the running one and ends.
#include "integration/log.h"
#include "integration/polish_language.h"
#include "integration/system_network.h"
#include "reader/main_window.h"
#include "reader/new_folder_dialog.h"
#include "reader/prompter.h"
#include "reader/startup.h"
#include "reader/yes_no_dialog.h"
#include "settings/first_start.h"
#include "storage/connections.h"
#include "storage/counters.h"
#include "storage/query_module.h"
#include "storage/relauncher.h"
#include "wizard/channel_wizard.h"
#include "wizard/splash_window.h"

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

// The default-reader question, "Tak" or "Nie".
bool default_reader_question() {
    newsvane::YesNoDialog question;
    question.set_question(QStringLiteral("Newsvane"), QStringLiteral("Czy chcesz, aby Newsvane "),
                          QStringLiteral("był domyślnym czytnikiem RSS?"));
    return question.exec() == QDialog::Accepted;
}

// The wizard of the running window; its "Dodaj katalog" uses the reader's folder dialog.
newsvane::WizardRunner wizard_for(newsvane::QueryModule& queries, newsvane::MainWindow& window) {
    using namespace newsvane;
    return [&queries, &window](QWidget* parent, const QString& address) {
        return uruchom_kreator_kanalu(
            queries, parent, address,
            [&window](QWidget* w, const QString& text) { window.prompter().show_message(w, text); },
            [&queries, &window](QWidget* w,
                                const TActParentText& place) -> std::optional<TKanalTree> {
                NewFolderDialog dialog(queries, window.prompter(), w);
                dialog.set_actparent(place);
                if (window.prompter().run_dialog(dialog) != QDialog::Accepted)
                    return std::nullopt;
                TKanalTree row;
                dialog.get_tmpkanaltree(row);
                return row;
            });
    };
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Before the first web view: the web engine takes the locale it starts with.
    newsvane::install_polish_translations();
    QApplication::setApplicationName(QStringLiteral("Newsvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = app.arguments().mid(1);

    newsvane::Connections::set_failure_reporter(report_connection_failure_once);
    newsvane::Connections data;

    // A second start brings the running reader's window back, with the
    // wizard when it was given an address.
    if (newsvane::another_reader_runs()) {
        if (!newsvane::hand_over_to_running_reader(arguments))
            newsvane::show_running_reader();
        return 0;
    }

    newsvane::QueryModule queries(data, newsvane::QueryModuleRole::reader);
    // The system's view of the network, read on this thread for the splash,
    // the start-up timer and the relauncher's thread.
    newsvane::SystemNetworkWatch network;
    // Declared before the window, so it is joined after the window (and its
    // message receiver) is gone: a tick waiting on the reader's answer ends then.
    newsvane::FetcherRelauncher relauncher;
    relauncher.start();
    // The installation id, then the default-reader question and the splash;
    // nothing is registered before the user has answered.
    newsvane::get_installation_id(queries);
    newsvane::ask_default_reader(default_reader_question);
    newsvane::pokaz_splash(queries);
    newsvane::MainWindow window(queries, arguments);
    window.set_wizard(wizard_for(queries, window));
    QObject::connect(&network, &newsvane::SystemNetworkWatch::came_back, &window,
                     &newsvane::MainWindow::network_came_back);
    QObject::connect(
        &window, &newsvane::MainWindow::program_end_requested, &app,
        [&relauncher] {
            relauncher.stop();
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    window.listen_for_messages();
    window.show();
    return app.exec();
}
