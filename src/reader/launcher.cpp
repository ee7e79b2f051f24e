/*
 * Hands addresses to other programs. Pages open in the page window with the maker's line and the
 * site's address. Mail goes to the desktop's mailto: handler only after xdg-mime has named one.
 */
#include "reader/launcher.h"

#include "integration/page_window.h"
#include "integration/server_addresses.h"

#include <QDesktopServices>
#include <QProcess>

namespace newsvane {

void Launcher::open_page(const QString& address, const QString& caption) {
    open_page_window(address, caption, QString::fromUtf8(kMakerText),
                     server_address(ServerAddress::WebSite));
}

namespace {
constexpr int kAskDesktopMs = 5000;
}

bool has_mail_program() {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/mailto")});
    // If the query has not finished within five seconds or ended abnormally, it is killed and
    // reaped, and the answer is true, so opening the mail is still tried.
    if (!query.waitForFinished(kAskDesktopMs) || query.exitStatus() != QProcess::NormalExit) {
        query.kill();
        query.waitForFinished();
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool Launcher::open_mail(const QUrl& mailto) {
    // xdg-open takes any address and fails on its own, unseen, when no
    // program is set for it.
    return has_mail_program() && QDesktopServices::openUrl(mailto);
}

Launcher& default_launcher() {
    // Created on the first call and shared by every later caller.
    static Launcher launcher;
    return launcher;
}

} // namespace newsvane
