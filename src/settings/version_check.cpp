/*
 * Builds the addresses of the published version text and of the installer from the configured
 * servers, downloads the version text into a claimed work file and compares it with the program's
 * own version text. odczytaj_numer_wersji sets the query module's flag before fetching anything,
 * so an empty address or a failed download still counts as the run's check. The work file is
 * removed after reading, whether or not the download succeeded.
 */
#include "settings/version_check.h"

#include "feeds/download.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/server_addresses.h"
#include "settings/new_version_dialog.h"
#include "storage/query_module.h"

#include <QDir>
#include <QFile>

namespace newsvane {

namespace {

const char kVersionPath[] = "/reklamarss/ver/version.txt";
const char kInstallerPath[] = "/reklamarss/ver/nowawersja/newsvane_inst.exe";
// Work files with "tmp2" in the name are removed at the next start should
// this run end before deleting its own.
const char kVersionFileSuffix[] = "vertmp2.txt";

QString with_path(const QString& server, const char* path) {
    if (server.isEmpty())
        return {};
    QString base = server;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QLatin1String(path);
}

} // namespace

QString version_file_address() {
    return with_path(server_address(ServerAddress::Version), kVersionPath);
}

QString installer_address() {
    QString server = server_address(ServerAddress::Installer);
    if (server.isEmpty())
        server = server_address(ServerAddress::Version);
    // The whole address is lower-cased, the server part included.
    return with_path(server, kInstallerPath).toLower();
}

std::optional<QString> fetch_remote_version(const QString& address) {
    const QString name = reserve_work_file(QLatin1String(kVersionFileSuffix));
    if (name.isEmpty())
        return std::nullopt;
    const QString path = QDir(tmp_folder()).filePath(name);
    std::optional<QString> text;
    if (download_to_tmp(address, name)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
    }
    // Removed on every path, including a failed download or a file that would not open.
    QFile::remove(path);
    return text;
}

void odczytaj_numer_wersji(QueryModule& db, QWidget* parent, const NewVersionRunner& run) {
    if (db.version_checked())
        return;
    // Set before the fetch, so a failure is not retried during this run.
    db.set_version_checked(1);
    const QString address = version_file_address();
    if (address.isEmpty())
        return;
    const std::optional<QString> remote = fetch_remote_version(address);
    if (!remote) {
        qCDebug(lcIntegration) << "version text not fetched from" << address;
        return;
    }
    if (*remote == own_version_text())
        return;
    NewVersionDialog dialog(*remote, installer_address(), parent);
    // A caller-supplied runner replaces the modal exec, which lets the dialog be shown or driven
    // differently.
    if (run)
        run(dialog);
    else
        dialog.exec();
}

} // namespace newsvane
