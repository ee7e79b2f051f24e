/*
 * Adds channels to the tree, either from catalog rows (dodaj_kanal_z_katalogu) or from addresses
 * the user accepted (wczytaj_zaakceptowane_kanaly). Downloads and parsing run through read_feed on
 * the BlockingRunner, while every database call stays on the calling thread. An address whose
 * subscription_key matches a visible channel is skipped. Any other address is downloaded and
 * parsed, then saved as a channel record and a tree row under the chosen parent. Its first items
 * are stored, and the link counter is bumped. store_first_items downloads the feed again, marks
 * every item new and flags keyword matches before storing them in one transaction.
 */
#include "wizard/channel_roads.h"

#include "feeds/download.h"
#include "feeds/feed_reader.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/server_addresses.h"
#include "storage/channel_metadata_fetch.h"
#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/keyword_hunter.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace newsvane {

namespace {

// A feed read off the window thread; owned by the work, which may outlive a cancel.
struct ParsedFeed {
    // True only when the download step returned a path.
    bool downloaded = false;
    FeedFamily family = FeedFamily::none;
    TChannel channel;
    QList<TItem> items;
};

std::shared_ptr<ParsedFeed> read_feed(const BlockingRunner& run,
                                      std::function<QString()> download) {
    auto feed = std::make_shared<ParsedFeed>();
    reset_channel(feed->channel);
    // The work holds its own shared_ptr. After a cancel the caller gets a fresh empty ParsedFeed,
    // so it never reads what the still-running work writes, and the work keeps writing into the
    // object it owns.
    const bool done = run([feed, download = std::move(download)] {
        const QString path = download();
        feed->downloaded = !path.isEmpty();
        if (feed->downloaded)
            feed->family = parse_feed_file(path, feed->items, feed->channel);
    });
    if (!done)
        return std::make_shared<ParsedFeed>();
    return feed;
}

// Stores the items as the fetcher does, in one write transaction; the
// number stored.
int store_new_items(QueryModule& db, QList<TItem>& items) {
    const std::vector<StoreOutcome> outcomes = save_new_items_at_once(db, items);
    // Only StoreOutcome::stored results are counted.
    return int(std::count(outcomes.begin(), outcomes.end(), StoreOutcome::stored));
}

void add_channel_record(QueryModule& db, TKanalTree& row, const BlockingRunner& run) {
    // A copy, so the work, which may outlive a cancel, never refers to the caller's row.
    const TKanalTree node = row;
    const auto feed =
        read_feed(run, [node, abort = run.abort] { return download_metadata_feed(node, abort); });
    TChannel channel = feed->channel;
    // Called even when the read failed or was cancelled; the tree row is linked only when the save
    // left a nonzero chnl_id.
    save_channel(db, channel);
    if (channel.chnl_id == 0)
        return;
    row.kanal_channel_id = channel.chnl_id;
    set_tree_channel_id(db, row);
}

TKanalTree new_channel_row(QueryModule& db, const TChannel& channel, const QString& address,
                           const NewChannelSettings& settings) {
    TKanalTree parent;
    load_tree_row(db, settings.parent_id, parent);
    TKanalTree row;
    // Id 0 makes save_tree_row take a new id above 4999 and write it back into the row.
    row.kanal_id = 0;
    row.kanal_nazwa = channel.chnl_title;
    row.kanal_typ = kKindChannel;
    // When no parent row loads, parent.kanal_id stays 0 and settings.parent_id is used as given.
    row.kanal_parent = parent.kanal_id != 0 ? parent.kanal_id : settings.parent_id;
    row.kanal_del_okres = settings.retention_days;
    // The deletion clock starts at today's midnight, while the update clock starts now.
    row.kanal_del_last = QDate::currentDate().startOfDay();
    row.kanal_uakt_okres = settings.interval_minutes;
    row.kanal_uakt_last = QDateTime::currentDateTime();
    row.kanal_channel_id = channel.chnl_id;
    row.kanal_channel_link = address;
    row.kanal_powiadomienia = settings.notifications;
    return row;
}

// One accepted address: the new row's kanal_id; 0 when it could not be read
// as a channel, -1 when the engine refused the channel record.
int add_address(QueryModule& db, const QString& address, const QString& work_file,
                const NewChannelSettings& settings, const BlockingRunner& run) {
    DownloadOptions options;
    options.abort = run.abort;
    const auto feed = read_feed(run, [address, work_file, options]() -> QString {
        if (!download_to_tmp(address, work_file, options))
            return {};
        return QDir(tmp_folder()).filePath(work_file);
    });
    // A failed download and an unrecognised feed both give 0, which the caller reports as a source
    // error.
    if (!feed->downloaded || feed->family == FeedFamily::none)
        return 0;
    TChannel channel = feed->channel;
    channel.chnl_id = 0;
    if (!save_channel(db, channel))
        return -1; // the engine refused the record: nothing to add, no message
    TKanalTree row = new_channel_row(db, channel, address, settings);
    save_tree_row(db, row);
    // Must follow both saves: store_first_items loads the channel through the row's kanal_id and
    // kanal_channel_id.
    store_first_items(db, row, run);
    // The counter call runs on the pool. Its result is ignored, and after a cancel run() returns
    // false without calling it.
    run([address] { podbij_licznik_link(address); });
    return row.kanal_id;
}

} // namespace

int store_first_items(QueryModule& db, const TKanalTree& row, const BlockingRunner& run) {
    // Folders and fixed nodes have no feed to read.
    if (row.kanal_typ != kKindChannel)
        return 0;
    TChannel channel;
    reset_channel(channel);
    // An unsaved row (kanal_id 0) skips the load, so the check below sees the reset channel.
    if (row.kanal_id > 0)
        load_channel(db, row.kanal_channel_id, channel);
    if (channel.chnl_id == 0) {
        qCDebug(lcReader) << "first items skipped, no channel record:" << row.kanal_nazwa;
        return 0;
    }
    // Read once, on the calling thread, before the download starts.
    const QStringList keywords = keyword_list(db);
    const QString link = row.kanal_channel_link;
    DownloadOptions options;
    options.abort = run.abort;
    // A failed, cancelled or unreadable download leaves items empty, so nothing is stored and the
    // result is 0.
    const auto feed = read_feed(run, [link, options]() -> QString {
        const QString name = QLatin1String(kWizardItemsFile);
        if (!download_second_attempt(link, name, options))
            return {};
        return QDir(tmp_folder()).filePath(name);
    });
    QList<TItem> items = feed->items;
    for (TItem& item : items) {
        item.item_chanel_id = channel.chnl_id;
        // A keyword hit sets item_lowca and otherwise leaves the item's value as it is. Every item
        // is marked new and tied to the loaded channel's id.
        if (match_keywords(keywords, item.item_title, item.item_description) > 0)
            item.item_lowca = 1;
        item.item_nowy = 1;
    }
    int stored = 0;
    try {
        stored = store_new_items(db, items);
    } catch (const SqlError& error) {
        // The channel stays; the fetcher brings its items on its next run.
        qCWarning(lcReader) << "first items not stored:" << row.kanal_nazwa << error.what();
    }
    // Pending events are handled before returning, whatever the store did.
    QCoreApplication::processEvents();
    return stored;
}

void dodaj_kanal_z_katalogu(QueryModule& db, int kanal_id, const BlockingRunner& run) {
    try {
        // Runs first, so the node and its ancestors stay visible even when a later step throws. A
        // SqlError from any step is only logged.
        unhide_path(db, kanal_id);
        TKanalTree row;
        load_tree_row(db, kanal_id, row);
        // Only a channel row that still has no channel record gets one from its metadata feed; the
        // row, now updated, then feeds store_first_items.
        if (row.kanal_typ == kKindChannel && row.kanal_channel_id == 0)
            add_channel_record(db, row, run);
        store_first_items(db, row, run);
    } catch (const SqlError& error) {
        qCDebug(lcReader) << "catalog row" << kanal_id << "not added:" << error.what();
    }
}

QString subscription_key(const QString& address) {
    // Trailing slashes and dot segments are removed, so an address with and without a final slash
    // gives one key. Text that is not a valid URL or has no host is compared trimmed, as it
    // stands.
    const QString trimmed = address.trimmed();
    const QUrl url(trimmed);
    if (!url.isValid() || url.host().isEmpty())
        return trimmed;
    return url.adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments)
        .toString(QUrl::FullyEncoded);
}

QHash<QString, QString> subscribed_channels(QueryModule& db) {
    QList<TKanalTree> channels;
    load_tree_list(db, channels, TreeRows::visible_channels);
    QHash<QString, QString> names;
    for (const TKanalTree& channel : channels)
        names.insert(subscription_key(channel.kanal_channel_link), channel.kanal_nazwa);
    return names;
}

QString already_subscribed_message(const QStringList& lines) {
    // The singular heading is used for exactly one line, the plural for more.
    const QString head = lines.size() == 1 ? QStringLiteral("Ten kanał jest już subskrybowany:")
                                           : QStringLiteral("Te kanały są już subskrybowane:");
    return head + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

QList<int> wczytaj_zaakceptowane_kanaly(QueryModule& db, const QStringList& addresses,
                                        const NewChannelSettings& settings,
                                        const BlockingRunner& run,
                                        const std::function<void(const QString&)>& message) {
    // One work file serves every address and is removed after each one. An empty name makes every
    // address count as unreadable.
    const QString work_file = reserve_work_file(QLatin1String(kMetadataFileSuffix));
    const QString work_path = QDir(tmp_folder()).filePath(work_file);
    QHash<QString, QString> subscribed = subscribed_channels(db);
    QStringList skipped;
    QList<int> added;
    for (const QString& address : addresses) {
        const QString key = subscription_key(address);
        // Skipped addresses are gathered as "name (address)" and reported together in one message
        // at the end.
        if (subscribed.contains(key)) {
            skipped << subscribed.value(key) + QStringLiteral(" (") + address + QLatin1Char(')');
            continue;
        }
        int kanal_id = 0;
        try {
            kanal_id = work_file.isEmpty() ? 0 : add_address(db, address, work_file, settings, run);
        } catch (const SqlError& error) {
            qCDebug(lcReader) << "channel not added:" << address << error.what();
        }
        if (kanal_id > 0) {
            added << kanal_id;
            TKanalTree row;
            load_tree_row(db, kanal_id, row);
            // Adding the key makes a repeat of the same address later in this list count as
            // already subscribed.
            subscribed.insert(key, row.kanal_nazwa);
        } else if (kanal_id == 0 && message) {
            message(QString::fromUtf8(kSourceError));
        }
        QFile::remove(work_path);
    }
    if (!skipped.isEmpty() && message)
        message(already_subscribed_message(skipped));
    return added;
}

void podbij_licznik_link(const QString& address) {
    const QString counter = server_address(ServerAddress::LinkCounter);
    if (counter.isEmpty())
        return;
    const QByteArray url = (counter + QStringLiteral("?link=") + address).toUtf8();
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // An empty body makes libcurl send a POST.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
    // Keeps libcurl from using signals for its timeout, which matters when it runs on a pool
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
    const CURLcode result = curl_easy_perform(curl);
    // A failure is only logged; subscribing goes on regardless.
    if (result != CURLE_OK)
        qCDebug(lcReader) << "link counter not reached:" << curl_easy_strerror(result);
    curl_easy_cleanup(curl);
}

} // namespace newsvane
