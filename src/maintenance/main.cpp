// vanechan: the channel maintenance program. Brings the schema up to date,
// gives catalog channels their metadata rows and ends; the fetcher relauncher
// runs beside it meanwhile.
#include "integration/log.h"
#include "integration/system_network.h"
#include "maintenance/catalog_maintenance.h"
#include "storage/connections.h"
#include "storage/query_module.h"
#include "storage/relauncher.h"
#include "storage/sql_error.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vanechan"));
    newsvane::install_log_file(QStringLiteral("vanechan"));

    // A failed connection is reported on standard error (the default reporter).
    newsvane::Connections data;
    if (!data.ADOConnection1().isOpen())
        return 1;
    newsvane::QueryModule queries(data, newsvane::QueryModuleRole::maintenance);
    // The system's view of the network, asked on this thread, for the
    // relauncher's thread too.
    newsvane::SystemNetworkWatch network;
    // A long maintenance run keeps the fetcher going; the thread is stopped
    // and joined when the program ends (a tick in progress finishes first).
    newsvane::FetcherRelauncher relauncher;
    relauncher.start();
    newsvane::CatalogMaintenance maintenance(queries);
    int result = 0;
    try {
        maintenance.run_maintenance();
        if (maintenance.every_write_failed()) {
            std::fprintf(stderr, "vanechan: no catalog channel could be stored in the database\n");
            result = 1;
        }
    } catch (const newsvane::SqlError& error) {
        std::fprintf(stderr, "vanechan: the channel list cannot be read: %s\n", error.what());
        result = 1;
    }
    relauncher.stop();
    return result;
}
