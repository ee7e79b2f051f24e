#pragma once

#include "storage/dialect.h"

#include <QSqlDatabase>

// The database as the installation delivers it, before any upgrade: the base
// tables with their first indexes, the fixed tree rows 1 to 4, the counters,
// the installation row and a welcome channel with its welcome item (item 1).
namespace newsvane {

// Creates the delivered database on an open connection whose database has no
// tree table yet; a database that has one is left alone. False when the
// tables cannot be created.
bool ensure_delivered_database(QSqlDatabase& db, const SqlDialect& dialect);

} // namespace newsvane
