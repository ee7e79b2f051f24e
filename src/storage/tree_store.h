#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The channel tree (folders, channels and the fixed nodes) in tb_kanaltree.
namespace newsvane {

class QueryModule;

// Fixed tree ids and id ranges.
inline constexpr int kTreeRootId = 1;
inline constexpr int kTreeBookmarksId = 2;
inline constexpr int kTreeSearchId = 3;
inline constexpr int kTreeStartId = 4;
inline constexpr int kTreeHunterId = 5;
inline constexpr int kFirstCatalogId = 31;
inline constexpr int kLastCatalogId = 4999;

// Row kinds (kanal_typ).
inline constexpr int kKindFixed = 1;
inline constexpr int kKindFolder = 2;
inline constexpr int kKindChannel = 3;
inline constexpr int kKindFolderOfFolders = 4;

// One tb_kanaltree row. The password is always plain here; the store seals it
// on every write and opens it on every read.
struct TKanalTree {
    int kanal_id = 0; // 0: not stored yet
    QString kanal_nazwa;
    int kanal_typ = 0;
    int kanal_parent = 0;
    int kanal_nieprzeczytane = 0;
    int kanal_del_okres = 0;
    QDateTime kanal_del_last = QDateTime::currentDateTime();
    int kanal_order = 0;
    int kanal_channel_id = 0;
    QString kanal_channel_link;
    int kanal_aktualizowac = 0;
    QDateTime kanal_uakt_last = QDateTime::currentDateTime();
    int kanal_uakt_okres = 0;
    int kanal_powiadomienia = 1;
    int kanal_ukryty = 0;
    int kanal_newsvane = 0;
    int kanal_nowykanal = 0;
    QString kanal_autoryzacja_user;
    QString kanal_autoryzacja_password;
    QDateTime time_stamp = QDateTime::currentDateTime(); // not stored
};

// A light row for notification and counting lists.
struct TKanalTreePowiad {
    int kanal_id = 0;
    QString kanal_nazwa;
    int kanal_channel_id = 0;
};

// Which rows load_tree_list and load_notify_list read.
enum class TreeRows {
    visible = -1,                          // the visible tree
    all = 0,                               // every row
    visible_channels = 1,                  // visible channels
    catalog_root_and_user = 2,             // the catalog root and the user's nodes
    catalog = 3,                           // catalog rows
    all_channels = 4,                      // every channel
    catalog_channels_without_metadata = 5, // in engine order
};

// The rows of that kind, in tree order. Throws SqlError.
int load_tree_list(QueryModule& db, QList<TKanalTree>& list, TreeRows kind);
// Fills the record from row id; leaves it as passed when there is no row or
// the query fails.
void load_tree_row(QueryModule& db, int id, TKanalTree& record);
// Kinds visible, visible_channels, catalog_root_and_user and catalog as above
// (orders per kind); the others: all rows.
int load_notify_list(QueryModule& db, QList<TKanalTreePowiad>& list, TreeRows kind);
int count_new_channels(QueryModule& db);

// Updates the row, or for id 0 takes a new id (above 4999) from the counter,
// stores it in the record and inserts the row. A node placed under the
// catalog (parent 0 or 31..4999) becomes a visible catalog node. Returns 1.
int save_tree_row(QueryModule& db, TKanalTree& record);
// Inserts the row with the record's own id; an id that exists changes nothing.
void insert_tree_row(QueryModule& db, const TKanalTree& record);
void update_tree_settings(QueryModule& db, const TKanalTree& record);
void set_tree_channel_id(QueryModule& db, const TKanalTree& record);
void delete_tree_row(QueryModule& db, int id);
void hide_tree_row(QueryModule& db, int id);
// Makes the node and all its ancestors visible. Throws SqlError.
void unhide_path(QueryModule& db, int id);
void move_tree_row(QueryModule& db, int id, int parent);
void clear_new_channel_flags(QueryModule& db);
void set_update_period_all(QueryModule& db, const QString& minutes);
void set_last_update(QueryModule& db, int id, const QDateTime& time);

} // namespace newsvane
