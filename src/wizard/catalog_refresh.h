#pragma once

#include "storage/tree_store.h"

#include <QString>

#include <functional>

// The catalog refresh: the maker's catalog document is downloaded and every
// entry the database does not hold yet is added as a new catalog row.
namespace newsvane {

class QueryModule;

inline constexpr char kCatalogFile[] = "KanalyNewsvane.xml";

// How a refresh reports its progress; both may stay empty.
struct CatalogRefreshReport {
    std::function<void(const TKanalTree&)> new_entry_found; // once per new entry, before inserting
    std::function<void(const TKanalTree&)> inserting;       // before each insert
};

// Downloads address into tmp/<file_name> (file:// allowed, for a local
// catalog), reads it, and inserts every entry whose kanal_id is not among the
// catalog rows yet, marked new. Rows that exist are left untouched. Returns the
// number of new entries; 0 when the address is empty, the download fails or
// the document holds an unreadable value. Throws SqlError when the catalog
// rows cannot be read.
int uaktualnij_kanaly_newsvane(QueryModule& db, const QString& address, const QString& file_name,
                               const CatalogRefreshReport& report = {});

// The catalog address of sys.ini (serwer/katalog); empty: no refresh.
QString catalog_address();

} // namespace newsvane
