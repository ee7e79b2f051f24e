#pragma once

#include "feeds/download_failure.h"

#include <QDateTime>
#include <QHash>

// The outcome of each channel's last download (tb_channel), and the unread
// items per channel that the tree shows.
namespace newsvane {

class QueryModule;

struct DownloadOutcome {
    QDateTime time; // when the download ended; null when none was recorded
    DownloadFailure failure;
};

// Records the last download of row chnl_id; a success clears the failure.
// False when the engine refused it (a database before the columns).
bool save_download_outcome(QueryModule& db, int chnl_id, const DownloadOutcome& outcome);
// The recorded outcome of row chnl_id; none recorded gives a null time and no failure.
DownloadOutcome load_download_outcome(QueryModule& db, int chnl_id);
// The channels whose last download failed, by chnl_id. Throws SqlError.
QHash<int, DownloadOutcome> load_failed_downloads(QueryModule& db);

// The user's sentence for a failed download with its time, for tooltips and
// dialogs; empty when the outcome is no failure.
QString download_outcome_text(const DownloadOutcome& outcome);

// Unread items per item_chanel_id, in one grouped query; channels without
// unread items are left out. Throws SqlError.
QHash<int, int> count_unread_by_channel(QueryModule& db);

} // namespace newsvane
