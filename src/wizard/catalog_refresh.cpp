/*
 * Downloads the catalog document into tmp, parses it with parse_catalog_file and inserts the
 * entries new_entries keeps. An entry is kept only when its id lies in the catalog range and is
 * not among the existing catalog rows. Report callbacks see every new entry first, then each one
 * again just before its insert, and each inserted row gets kanal_nowykanal set to 1.
 */
#include "wizard/catalog_refresh.h"

#include "feeds/download.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/server_addresses.h"
#include "wizard/catalog_file.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace newsvane {

namespace {

// Only ids of the catalog range are merged: a lower id would collide with
// the fixed nodes and a higher one with the rows the user's counter gives out.
bool in_catalog_range(int id) {
    if (id >= kFirstCatalogId && id <= kLastCatalogId)
        return true;
    qCDebug(lcReader) << "catalog entry outside the catalog range skipped:" << id;
    return false;
}

QList<TKanalTree> new_entries(QueryModule& db, const QList<TKanalTree>& entries) {
    QList<TKanalTree> existing;
    // Reads the existing catalog rows; a SqlError here leaves this function and reaches the
    // caller.
    load_tree_list(db, existing, TreeRows::catalog);
    QSet<int> ids;
    for (const TKanalTree& row : existing)
        ids.insert(row.kanal_id);
    QList<TKanalTree> fresh;
    // Ids in the document are not checked against each other: two entries with the same new id are
    // both kept, and by insert_tree_row's rule the second insert changes nothing.
    for (const TKanalTree& entry : entries)
        if (in_catalog_range(entry.kanal_id) && !ids.contains(entry.kanal_id))
            fresh.append(entry);
    return fresh;
}

} // namespace

QString catalog_address() {
    return server_address(ServerAddress::Catalog);
}

int uaktualnij_kanaly_newsvane(QueryModule& db, const QString& address, const QString& file_name,
                               const CatalogRefreshReport& report) {
    if (address.isEmpty())
        return 0;
    const QString path = QDir(tmp_folder()).filePath(file_name);
    // Removes any copy of the catalog left at that path before the new download.
    QFile::remove(path);
    DownloadOptions options;
    options.allow_file = true;
    if (!download_to_tmp(address, file_name, options)) {
        qCDebug(lcReader) << "catalog not downloaded:" << address;
        return 0;
    }
    const std::optional<QList<TKanalTree>> entries = parse_catalog_file(path);
    if (!entries)
        return 0;
    const QList<TKanalTree> fresh = new_entries(db, *entries);
    // All new_entry_found calls come before the first insert, so a listener has the full set
    // before the database changes.
    for (const TKanalTree& entry : fresh)
        if (report.new_entry_found)
            report.new_entry_found(entry);
    // Taken by value, so setting the flag leaves fresh untouched; the inserting callback sees the
    // entry before the flag is set.
    for (TKanalTree entry : fresh) {
        if (report.inserting)
            report.inserting(entry);
        entry.kanal_nowykanal = 1;
        insert_tree_row(db, entry);
    }
    // The count of entries kept, whether or not each insert added a row.
    return int(fresh.size());
}

} // namespace newsvane
