#pragma once

#include "feeds/download.h"
#include "feeds/records.h"
#include "storage/tree_store.h"

#include <QString>

// Creating and refreshing a channel's tb_channel row from its feed.
namespace newsvane {

class QueryModule;

// Downloads the node's feed into a fresh "<n>tmp3.xml" work file, the way
// metadata rows are fetched: no proxy, no site credentials, the address as
// stored, up to 60 redirects and no second attempt. The file stays until the
// next start-up clean-up. Empty when no work file could be claimed or the
// download failed (abort set included); otherwise the file's path. When
// work_file is given it receives the claimed file's name, also when the
// download failed.
QString download_metadata_feed(const TKanalTree& node, const AbortFlag& abort = {},
                               QString* work_file = nullptr);

// Inserts a tb_channel row made from the node's feed and returns its id. A
// feed that fails to download or parse still gives a row, with empty texts.
// 0 when the engine refused the row. Throws SqlError when no id can be allocated.
int fetch_channel_metadata(QueryModule& db, const TKanalTree& node);

// Downloads and parses the node's feed as above and saves it under the node's
// kanal_channel_id (an update), or under a new id when that is 0. The saved
// record is left in channel; the parsed items are discarded. False when the
// engine refused the statement. Throws SqlError when no id can be allocated.
bool refresh_channel_metadata(QueryModule& db, const TKanalTree& node, TChannel& channel);

} // namespace newsvane
