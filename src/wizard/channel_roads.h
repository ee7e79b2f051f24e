#pragma once

#include "storage/tree_store.h"
#include "wizard/background_work.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the channel wizard writes: catalog channels made visible, channels
// added by address, and the first items of each. Their downloads take the
// runner's abort flag.
namespace newsvane {

class QueryModule;

// The choices of the wizard's last page for the channels it adds.
struct NewChannelSettings {
    int parent_id = kTreeRootId;
    int interval_minutes = 8;
    int retention_days = 30;
    int notifications = 1;
};

// Downloads the channel row's feed (the second-attempt client: the
// environment's proxy) into tmp/tmp.xml and stores, as new, every item its
// channel does not hold yet, marking hunter hits. Items are told apart as the
// fetcher tells them apart (by their identity key), so items that share a
// link are all kept. Rows that are not channels, or whose channel record is
// missing, are left alone. Returns the number of items stored.
int store_first_items(QueryModule& db, const TKanalTree& row, const BlockingRunner& run);

// The catalog road for one ticked row: the row and its ancestors become
// visible, a channel without a channel record gets one from its feed, and its
// first items are stored. Errors of the row are swallowed.
void dodaj_kanal_z_katalogu(QueryModule& db, int kanal_id, const BlockingRunner& run);

// The form in which two addresses of one feed compare equal: trimmed, scheme
// and host in lower case, no trailing slash.
QString subscription_key(const QString& address);

// The names of the subscribed channels (the visible ones) by the
// subscription_key of their addresses.
QHash<QString, QString> subscribed_channels(QueryModule& db);

// The address road: one channel row per address, in list order, under the
// chosen folder, with its channel record and first items. An address that
// fails to download or to read as a feed is reported through message and
// skipped; so are addresses already subscribed (also when listed twice), which
// one message names. Returns the kanal_id of each channel added, in order.
QList<int> wczytaj_zaakceptowane_kanaly(QueryModule& db, const QStringList& addresses,
                                        const NewChannelSettings& settings,
                                        const BlockingRunner& run,
                                        const std::function<void(const QString&)>& message);

// POSTs "link=" + address to the link counter of sys.ini (serwer/licznik_linkow);
// nothing when it is not set. The answer and any failure are ignored.
void podbij_licznik_link(const QString& address);

inline constexpr char kSourceError[] = "Błąd źródła - nie udało się wczytać kanału";

// The message naming subscribed channels the wizard did not add again: one
// line per channel, its name and address.
QString already_subscribed_message(const QStringList& lines);

} // namespace newsvane
