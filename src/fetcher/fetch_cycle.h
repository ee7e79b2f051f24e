#pragma once

#include "storage/tree_store.h"

#include <QDateTime>
#include <QString>

// One pass of the background fetcher over the visible channels.
namespace newsvane {

class TGlAdoDs_mod;

// Whole minutes from last to now, truncated toward zero (negative when last
// lies in the future). A missing time counts as long ago.
qint64 elapsed_minutes(const QDateTime& last, const QDateTime& now);

// True when at least kanal_uakt_okres whole minutes have passed since
// kanal_uakt_last.
bool is_due(const TKanalTree& channel, const QDateTime& now);

// Downloads the channel's feed into tmp/<file_name>, marks and stores its new
// items and records the update. False when the channel was skipped (no
// metadata row, a failed download, an unreadable "ignorujkanal"); it then
// stays due.
bool fetch_channel(TGlAdoDs_mod& db, const TKanalTree& channel, const QString& file_name);

// The whole run: every visible channel that is due is fetched, one after the
// other, into one work file of this run; then the reader is told, unless
// there was no channel at all. Returns the number of channels fetched.
// Throws SqlError when the channel list cannot be read.
int fetch_cycle(TGlAdoDs_mod& db);

} // namespace newsvane
