// vanemsg: the notification pop-up the reader starts when new items arrive.
#include "integration/log.h"
#include "integration/polish_language.h"
#include "integration/system_network.h"
#include "popup/connectivity_check.h"
#include "popup/notification_popup.h"
#include "storage/connections.h"
#include "storage/query_module.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

int main(int argc, char** argv) {
    using namespace newsvane;
    QApplication app(argc, argv);
    install_polish_translations();
    install_log_file(QStringLiteral("vanemsg"));
    QApplication::setApplicationName(QStringLiteral("Newsvane - Wiadomości"));
    QApplication::setQuitOnLastWindowClosed(false);
    Connections::set_failure_reporter([](const QString& message) {
        QMessageBox::warning(nullptr, QStringLiteral("Newsvane"), message);
    });
    Connections data;
    QueryModule db(data, QueryModuleRole::popup);
    NotificationPopup popup(db);
    // Nothing new: the program ends without a window.
    if (!popup.has_news())
        return 0;
    QObject::connect(&popup, &NotificationPopup::hidden_for_good, &app, &QCoreApplication::quit);
    // Read on this thread; the connectivity check's pool thread sees its answer.
    SystemNetworkWatch network;
    ConnectivityCheck check;
    QTimer::singleShot(0, &popup, &NotificationPopup::slide_in);
    return app.exec();
}
