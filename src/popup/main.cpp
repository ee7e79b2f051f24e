// vanemsg: the notification pop-up the reader starts when new items arrive.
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
    QApplication::setApplicationName(QStringLiteral("Newsvane - Wiadomości"));
    QApplication::setQuitOnLastWindowClosed(false);
    Connections::set_failure_reporter([](const QString& message) {
        QMessageBox::warning(nullptr, QStringLiteral("Newsvane"), message);
    });
    Connections data;
    QueryModule db(data, QueryModuleRole::popup);
    NotificationPopup popup(db);
    QObject::connect(&popup, &NotificationPopup::hidden_for_good, &app, &QCoreApplication::quit);
    ConnectivityCheck check;
    QTimer::singleShot(0, &popup, &NotificationPopup::slide_in);
    return app.exec();
}
