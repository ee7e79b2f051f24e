// newsvanereader: the background fetcher. One pass over the visible channels
// that are due, then the reader is told and the program ends.
#include "fetcher/fetch_cycle.h"
#include "integration/log.h"
#include "storage/connections.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("newsvanereader"));

    // A failed connection is reported on standard error (the default reporter).
    newsvane::Connections data;
    if (!data.ADOConnection1().isOpen())
        return 1;
    newsvane::QueryModule queries(data, newsvane::QueryModuleRole::fetcher);
    try {
        newsvane::fetch_cycle(queries);
    } catch (const newsvane::SqlError& error) {
        qCWarning(lcFetcher) << "channel list unreadable:" << error.what();
        return 1;
    }
    return 0;
}
