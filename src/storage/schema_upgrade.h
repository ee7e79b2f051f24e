#pragma once

// The numbered upgrade steps that bring an older database to the current
// schema; tb_verdb holds the number of the last step applied.
namespace newsvane {

class QueryModule;

inline constexpr int kCurrentSchemaVersion = 14;

// 0 when tb_verdb cannot be read, -2 when it has no row, else the version.
int schema_version(QueryModule& db);
void set_schema_version(QueryModule& db, int version);
// Runs the missing steps in order. A failing statement is skipped; each step
// still sets its version, so no step runs twice.
void upgrade_schema(QueryModule& db);

} // namespace newsvane
