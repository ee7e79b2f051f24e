// vanemsg: the notification pop-up the reader starts when new items arrive.
#include "popup/connectivity_check.h"
#include "popup/wysowana_forma_form.h"
#include "storage/query_module.h"
#include "storage/connections.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// Quitting is left to the pop-up's hidden_for_good connection below, not to the last window
// closing.
int main(int argc, char** argv) {
    using namespace newsvane;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Newsvane - Wiadomości"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Set before Connections is built, so a failed connection shows up as a warning box on screen
    // rather than through the default reporter.
    Connections::set_failure_reporter([](const QString& message) {
        QMessageBox::warning(nullptr, QStringLiteral("Newsvane"), message);
    });
    Connections data;
    QueryModule db(data, QueryModuleRole::popup);
    Twysowana_forma_frm popup(db);
    QObject::connect(&popup, &Twysowana_forma_frm::hidden_for_good, &app, &QCoreApplication::quit);
    ConnectivityCheck check;
    // A zero delay runs slide_in only once app.exec() has started the event loop.
    QTimer::singleShot(0, &popup, &Twysowana_forma_frm::slide_in);
    return app.exec();
}
