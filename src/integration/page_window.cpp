/*
 * Decides where a page for the reader goes: nowhere for a start page, the default browser when the
 * setting asks for it, otherwise the browser program.
 */
#include "integration/page_window.h"

#include "integration/folders.h"
#include "integration/processes.h"
#include "integration/server_addresses.h"
#include "integration/settings_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace newsvane {

namespace {

bool same_file(const QString& a, const QString& b) {
    const QString canonical = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a missing file, so a missing file never matches, not even
    // itself.
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

bool is_start_page(const QString& address) {
    const QUrl url(address);
    // A plain path is used as it stands.
    const QString path = url.isLocalFile() ? url.toLocalFile() : address;
    const QString name = QStringLiteral("start.html");
    if (same_file(path, QDir(tmp_folder()).filePath(name)) ||
        same_file(path, program_file(QStringLiteral("tmp/") + name)))
        return true;
    // The maker's start page, as load_start_page loads it.
    const QString start = maker_page(ServerAddress::StartPage, kStartPagePath);
    // With path segments normalised, an address containing ./ or ../ matches its plain form.
    return !start.isEmpty() && QUrl(address).matches(QUrl(start), QUrl::NormalizePathSegments);
}

bool open_in_default_browser(const QString& address) {
    return QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

bool open_page_window(const QString& address, const QString& caption, const QString& text,
                      const QString& link) {
    if (is_start_page(address))
        return false;
    // Only the value 1 picks the default browser, and that path returns false even when the
    // browser opened.
    if (read_setting_int(QStringLiteral("ustawienia"), QStringLiteral("uzywajbrowser"), 0) == 1) {
        open_in_default_browser(address);
        return false;
    }
    return start_page_browser(address, caption, text, link) != 0;
}

} // namespace newsvane
