#pragma once

#include <QString>

class QSqlDatabase;

// Text search that ignores letter case and diacritics, as MariaDB's
// utf8mb4_general_ci collation compares: "łódź" finds "Łódź", "ŚNIEG" finds
// "śnieg", "zołw" finds "żółw" (ł, which has no decomposition, stays a letter
// of its own there). SQLite's own LIKE folds only a to z, so its connections
// get a function that folds both sides of the comparison.
namespace newsvane {

// The SQL function registered on SQLite connections: search_fold(text).
inline constexpr char kSearchFoldFunction[] = "search_fold";

// Lower case, letters with diacritics turned into their base letters
// (ą→a, ó→o, ż→z ...; Ł→ł). Wildcards (% and _) and other characters stay.
QString fold_for_search(const QString& text);

// Registers search_fold on the SQLite connection behind db (through the
// driver's handle). False when db is no open SQLite connection.
bool register_search_folding(const QSqlDatabase& db);

} // namespace newsvane
