#pragma once

#include "feeds/download.h"
#include "feeds/records.h"

#include <QString>

// The channel-level metadata of each feed in tb_channel, as TChannel records.
namespace newsvane {

class QueryModule;

// Resets the record, then fills it from row id. No row, or a query that
// fails, leaves the reset record (id 0).
void load_channel(QueryModule& db, int id, TChannel& channel);
// Cleans the rights notice and the description of markup, cuts the rights
// notice and the generator to 50 characters, then updates the row, or for id
// 0 takes a new id from the counter, stores it in the record and inserts the
// row. False when the engine refused the statement. Throws SqlError when no id
// can be allocated.
bool save_channel(QueryModule& db, TChannel& channel);
void set_last_build_date(QueryModule& db, const QString& text, int id);
void delete_channel(QueryModule& db, int id);

// The validators of row id's last successful download, when they were
// received for link; empty otherwise (none stored, another address, a
// database without the columns).
HttpValidators load_validators(QueryModule& db, int id, const QString& link);
// Replaces them, with the address they belong to; empty validators clear them.
void save_validators(QueryModule& db, int id, const QString& link,
                     const HttpValidators& validators);

} // namespace newsvane
