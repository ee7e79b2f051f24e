#include "fetcher/fetch_cycle.h"

#include "feeds/download.h"
#include "feeds/feed_reader.h"
#include "fetcher/new_item_marks.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/settings_file.h"
#include "storage/GlAdoDs.h"
#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/sql_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <limits>
#include <optional>

namespace newsvane {

namespace {

QString work_path(const QString& file_name) {
    return QDir(tmp_folder()).filePath(file_name);
}

// One item's store failing never ends the channel: the item is left out and
// the next one follows.
void store_item(TGlAdoDs_mod& db, TItem& item) {
    try {
        save_item(db, item, kSaveOnPrimary);
    } catch (const SqlError& error) {
        qCWarning(lcFetcher) << "item not stored:" << error.what();
    }
}

// The items go in within one write transaction, so a channel costs one commit
// (one disk sync) instead of one per item. The duplicate test reads through
// the other connection and does not see this transaction's rows; the unique
// key on the identity key refuses a second copy from the same feed. When the
// transaction cannot begin, each item is committed on its own. A failed
// commit leaves nothing of the channel and throws, so the channel stays due.
void store_items(TGlAdoDs_mod& db, QList<TItem>& items) {
    bool in_transaction = true;
    try {
        db.begin_write();
    } catch (const SqlError& error) {
        qCWarning(lcFetcher) << "storing without a transaction:" << error.what();
        in_transaction = false;
    }
    for (TItem& item : items)
        store_item(db, item);
    if (!in_transaction)
        return;
    try {
        db.commit();
    } catch (const SqlError&) {
        db.rollback();
        throw;
    }
}

} // namespace

qint64 elapsed_minutes(const QDateTime& last, const QDateTime& now) {
    if (!last.isValid())
        return std::numeric_limits<qint64>::max();
    // Integer division truncates toward zero, also for a future time.
    return last.msecsTo(now) / 60000;
}

bool is_due(const TKanalTree& channel, const QDateTime& now) {
    return elapsed_minutes(channel.kanal_uakt_last, now) >= channel.kanal_uakt_okres;
}

bool fetch_channel(TGlAdoDs_mod& db, const TKanalTree& channel, const QString& file_name) {
    const std::optional<int> ignore =
        read_setting_int(QStringLiteral("ustawienia"), QStringLiteral("ignorujkanal"), 0);
    if (!ignore) {
        qCWarning(lcFetcher) << "ignorujkanal is not a number; channel skipped";
        return false;
    }
    TChannel metadata;
    load_channel(db, channel.kanal_channel_id, metadata);
    if (metadata.chnl_id == 0)
        return false;

    DownloadOptions options;
    options.user = channel.kanal_autoryzacja_user;
    options.password = channel.kanal_autoryzacja_password;
    options.max_redirects = kRedirectLimit;
    if (!download_feed(channel.kanal_channel_link, file_name, options)) {
        qCDebug(lcFetcher) << "download failed:" << channel.kanal_channel_link;
        return false;
    }

    QList<TItem> items;
    TChannel parsed;
    reset_channel(parsed);
    parse_feed_file(work_path(file_name), items, parsed);
    for (TItem& item : items) {
        item.item_chanel_id = metadata.chnl_id;
        mark_item(item, db.keywords(), *ignore, channel.kanal_powiadomienia);
    }
    store_items(db, items);

    set_last_update(db, channel.kanal_id, QDateTime::currentDateTime());
    set_last_build_date(db, QString(), metadata.chnl_id);
    QFile::remove(work_path(file_name));
    return true;
}

int fetch_cycle(TGlAdoDs_mod& db) {
    QList<TKanalTree> channels;
    load_tree_list(db, channels, 1);
    if (channels.isEmpty())
        return 0;
    const QString file_name = reserve_work_file(QString::fromLatin1(kFetcherFileSuffix));
    if (file_name.isEmpty()) {
        qCWarning(lcFetcher) << "no work file; nothing fetched";
        notify_reader();
        return 0;
    }

    int fetched = 0;
    for (const TKanalTree& channel : channels) {
        QCoreApplication::processEvents();
        if (!is_due(channel, QDateTime::currentDateTime()))
            continue;
        try {
            if (fetch_channel(db, channel, file_name))
                ++fetched;
        } catch (const std::exception& error) {
            qCWarning(lcFetcher) << "channel" << channel.kanal_id << "skipped:" << error.what();
            QFile::remove(work_path(file_name));
        }
    }
    QFile::remove(work_path(file_name));
    notify_reader();
    return fetched;
}

} // namespace newsvane
