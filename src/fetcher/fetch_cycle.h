#pragma once

#include "storage/tree_store.h"

#include <QDateTime>
#include <QString>

// One pass of the background fetcher over the visible channels.
namespace newsvane {

class QueryModule;

// Whole minutes from last to now, truncated toward zero (negative when last
// lies in the future). A missing time counts as long ago.
qint64 elapsed_minutes(const QDateTime& last, const QDateTime& now);

// True when at least kanal_uakt_okres whole minutes have passed since
// kanal_uakt_last.
bool is_due(const TKanalTree& channel, const QDateTime& now);

// The whole run: every visible channel that is due is fetched; then the
// reader is told, unless there was no channel at all. Up to
// "rownoleglepobieranie" feeds download at once (at most two per host), each
// into a work file of its own, with the validators of its last download; the
// items are parsed and stored here, channel after channel in list order, so
// the database ends as after one channel at a time. A channel that cannot be
// downloaded, or whose items cannot be stored, stays due. Returns the number
// of channels fetched (a 304 counts). Throws SqlError when the channel list
// cannot be read.
int fetch_cycle(QueryModule& db);

struct FetchSummary {
    int fetched = 0;       // channels whose result was stored (a 304 counts)
    int failed_writes = 0; // channels whose storing failed in the database
};

// fetch_cycle with what became of the channels' writes.
FetchSummary fetch_pass(QueryModule& db);

} // namespace newsvane
