#pragma once

#include "feeds/records.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <vector>

// Feed items in tb_item: storing with duplicate refusal, reads with the joined
// channel, deletes and the purge of old items.
namespace newsvane {

class QueryModule;

// How save_item runs its statement.
enum class SaveMode {
    prepare_only = 0, // prepares the record, runs nothing, gives false
    primary = 1,      // exec_sql
    secondary = 2,    // exec_sql_secondary
};

// Stores a new item (id 0) or updates a stored one. A new item whose identity
// key its channel already holds is refused: nothing is written and the result
// is false, also when another program stored it at the same moment. The record
// is changed in place (uid, dates, cleaned texts). Modes other than primary and
// secondary prepare the record, run nothing and give false.
bool save_item(QueryModule& db, TItem& item, SaveMode mode);
void set_item_uid(QueryModule& db, int item_id, const QString& uid);

// What became of one item handed to save_new_items.
enum class StoreOutcome {
    stored,    // written as a new row
    duplicate, // its channel held the identity key already (or an earlier item did)
    refused,   // the engine refused the row; nothing was written
};

// Stores new, parsed items (id 0) as save_item with SaveMode::primary stores
// them one by one (records changed in place, the same rows written, duplicates
// refused),
// with a fixed number of statements per batch of up to a few hundred rows and
// 4 MiB: one read of which of the batch's identity keys are stored, then one
// many-row insert whose unique key also skips a copy another program stored
// meanwhile. A batch the engine refuses, or whose stored keys cannot be read,
// is stored item by item, so a bad item costs only itself. Meant for the
// caller's write transaction, within which the outcomes are exact.
std::vector<StoreOutcome> save_new_items(QueryModule& db, QList<TItem>& items);
// save_new_items within one write transaction of its own, so the items cost
// one commit. A transaction that cannot begin (the database locked past the
// busy time-out) throws; any other SqlError rolls back, leaving nothing of the
// items, and throws too.
std::vector<StoreOutcome> save_new_items_at_once(QueryModule& db, QList<TItem>& items);

int count_items_by_link(QueryModule& db, const QString& link, int channel_id);
int count_items_by_guid(QueryModule& db, const QString& guid, int channel_id);
int count_items_by_uid(QueryModule& db, int channel_id, const QString& uid);

// The channel's items joined with their channel row; with item_id above 0
// only that item. Throws SqlError.
int load_channel_items(QueryModule& db, QList<TItem>& list, int channel_id, int item_id);
// Items of a caller's statement (tb_item columns, channel columns optional);
// an empty statement gives 0. Throws SqlError.
int load_items_by_sql(QueryModule& db, QList<TItem>& list, const QString& sql,
                      const QVariantList& values = {});

void delete_item(QueryModule& db, int id);
// False when the engine refused the statement.
bool delete_channel_items(QueryModule& db, int channel_id);
// Deletes every channel's unbookmarked items downloaded before today's
// midnight minus the channel's retention days. Throws SqlError.
void purge_old_items(QueryModule& db);

} // namespace newsvane
