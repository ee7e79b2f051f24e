#include "reader/launcher.h"

#include "integration/page_window.h"
#include "integration/server_addresses.h"

#include <QDesktopServices>

namespace newsvane {

void Launcher::open_page(const QString& address, const QString& caption) {
    open_page_window(address, caption, QString::fromUtf8(kMakerText),
                     server_address(ServerAddress::WebSite));
}

bool Launcher::open_mail(const QUrl& mailto) {
    return QDesktopServices::openUrl(mailto);
}

Launcher& default_launcher() {
    static Launcher launcher;
    return launcher;
}

} // namespace newsvane
