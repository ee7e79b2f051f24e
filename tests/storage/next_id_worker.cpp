// Allocates ids in a process of its own, for the test that several programs
// allocating at once never receive the same id. Arguments: table name, count.
// Prints one id per line; exits 1 when an allocation fails.
#include "storage/connections.h"
#include "storage/counters.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    newsvane::Connections data;
    newsvane::QueryModule db(data, newsvane::QueryModuleRole::fetcher);
    const QString table = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    try {
        for (int i = 0; i < count; ++i)
            std::printf("%d\n", newsvane::next_id(db, table));
    } catch (const newsvane::SqlError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
