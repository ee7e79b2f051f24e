#pragma once

#include <QString>

// The search table tb_itemseek: a copy of the items that matched the last search.
namespace newsvane {

class QueryModule;

// Rebuilds tb_itemseek with the items whose title holds title_text or whose
// description holds description_text (% and _ act as wildcards), letter case
// and diacritics ignored on both engines. Both texts empty give an empty table.
void build_search_table(QueryModule& db, const QString& title_text,
                        const QString& description_text);

} // namespace newsvane
