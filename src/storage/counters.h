#pragma once

#include <QString>

// Id counters of tb_licznik and the installation id of tb_cfg.
namespace newsvane {

class QueryModule;

// The next id of the named table ("tb_channel", "tb_kanaltree"). A name
// without a counter row starts at 1. Read and increment are one atomic step
// across all programs sharing the database. Throws SqlError.
int next_id(QueryModule& db, const QString& table);

// The installation id kept in tb_cfg row 1; drawn (0 .. 6999999) and stored
// when empty. Empty when tb_cfg cannot be read.
QString get_installation_id(QueryModule& db);

} // namespace newsvane
