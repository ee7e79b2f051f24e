// newsvanereader: the background fetcher. One pass over the visible channels
// that are due, then the reader is told and the program ends.
#include "fetcher/fetch_cycle.h"
#include "integration/log.h"
#include "storage/connections.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("newsvanereader"));
    newsvane::install_log_file(QStringLiteral("newsvanereader"));

    // A failed connection is reported on standard error (the default reporter).
    newsvane::Connections data;
    if (!data.ADOConnection1().isOpen())
        return 1;
    newsvane::QueryModule queries(data, newsvane::QueryModuleRole::fetcher);
    try {
        const newsvane::FetchSummary summary = newsvane::fetch_pass(queries);
        if (summary.failed_writes > 0 && summary.fetched == 0) {
            std::fprintf(stderr, "newsvanereader: no channel could be stored in the database\n");
            return 1;
        }
    } catch (const newsvane::SqlError& error) {
        std::fprintf(stderr, "newsvanereader: the channel list cannot be read: %s\n", error.what());
        return 1;
    }
    return 0;
}
