#include "fetcher/fetch_cycle.h"

#include "feeds/download.h"
#include "feeds/feed_downloads.h"
#include "feeds/feed_reader.h"
#include "fetcher/new_item_marks.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/settings_file.h"
#include "storage/channel_health.h"
#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace newsvane {

namespace {

QString work_path(const QString& file_name) {
    return QDir(tmp_folder()).filePath(file_name);
}

// The items go in within one write transaction, so a channel costs one commit
// (one disk sync) and a fixed number of statements per batch of items instead
// of two per item. The unique key on the identity key refuses a second copy
// from the same feed. A transaction that cannot begin throws and leaves the
// channel due for the next run. An item that cannot be stored is left out and
// the next one follows. Any other failure leaves nothing of the channel and
// throws too. False when an item was left out.
bool store_items(QueryModule& db, QList<TItem>& items) {
    const std::vector<StoreOutcome> outcomes = save_new_items_at_once(db, items);
    return std::find(outcomes.begin(), outcomes.end(), StoreOutcome::refused) == outcomes.end();
}

// A due channel that takes part in the run, with what storing it needs.
struct PlannedChannel {
    TKanalTree channel;
    int chnl_id = 0;
    int ignore_setting = 0; // "ignorujkanal" as read for this channel
};

// What fetching the channel needs; nothing when it is skipped and stays due:
// an unreadable "ignorujkanal" or no tb_channel row.
std::optional<PlannedChannel> plan_channel(QueryModule& db, const TKanalTree& channel) {
    const std::optional<int> ignore =
        read_setting_int(QStringLiteral("ustawienia"), QStringLiteral("ignorujkanal"), 0);
    if (!ignore) {
        qCWarning(lcFetcher) << "ignorujkanal is not a number; channel skipped";
        return std::nullopt;
    }
    TChannel metadata;
    load_channel(db, channel.kanal_channel_id, metadata);
    if (metadata.chnl_id == 0)
        return std::nullopt;
    return PlannedChannel{channel, metadata.chnl_id, *ignore};
}

// The address as stored, the channel's credentials, and the validators of its
// last download, so an unchanged feed answers 304.
FeedRequest feed_request(QueryModule& db, const PlannedChannel& plan) {
    FeedRequest request;
    request.address = plan.channel.kanal_channel_link;
    request.options.user = plan.channel.kanal_autoryzacja_user;
    request.options.password = plan.channel.kanal_autoryzacja_password;
    request.options.max_redirects = kRedirectLimit;
    request.validators = load_validators(db, plan.chnl_id, plan.channel.kanal_channel_link);
    return request;
}

// Records the channel's download outcome; a failure is written to the log.
void record_outcome(QueryModule& db, const PlannedChannel& plan, const DownloadFailure& failure) {
    if (failure.failed())
        qCWarning(lcFetcher).noquote()
            << QStringLiteral("kanał „%1” (%2): %3 %4")
                   .arg(plan.channel.kanal_nazwa, plan.channel.kanal_channel_link,
                        failure_text(failure), failure.detail)
                   .trimmed();
    save_download_outcome(db, plan.chnl_id, {QDateTime::currentDateTime(), failure});
}

// Parses the downloaded file, marks and stores its new items and keeps the
// answer's validators once they are stored; a 304 stores nothing. Either way the channel counts as
// updated. False when the download failed: the channel stays due. An error
// while parsing or storing leaves by exception, before the update is recorded.
bool store_result(QueryModule& db, const PlannedChannel& plan, const FeedResult& result) {
    if (result.outcome == FeedOutcome::failed) {
        record_outcome(db, plan, result.failure);
        return false;
    }
    if (result.outcome == FeedOutcome::downloaded) {
        QList<TItem> items;
        TChannel parsed;
        reset_channel(parsed);
        const FeedFamily family = parse_feed_file(work_path(result.file_name), items, parsed,
                                                  plan.channel.kanal_channel_link);
        record_outcome(db, plan,
                       family == FeedFamily::none
                           ? DownloadFailure{DownloadProblem::not_a_feed, 0, {}}
                           : DownloadFailure{});
        for (TItem& item : items) {
            item.item_chanel_id = plan.chnl_id;
            mark_item(item, db.keywords(), plan.ignore_setting, plan.channel.kanal_powiadomienia);
        }
        // With an item left out, or a file that could not be read (removed
        // by another program's clean-up), the next run downloads the whole
        // feed again instead of hearing 304, so nothing is missed for good.
        const bool all_stored = store_items(db, items);
        const bool body_read = family != FeedFamily::none;
        save_validators(db, plan.chnl_id, plan.channel.kanal_channel_link,
                        all_stored && body_read ? result.validators : HttpValidators{});
    } else {
        record_outcome(db, plan, {});
    }
    set_last_update(db, plan.channel.kanal_id, QDateTime::currentDateTime());
    set_last_build_date(db, QString(), plan.chnl_id);
    return true;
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

int fetch_cycle(QueryModule& db) {
    return fetch_pass(db).fetched;
}

FetchSummary fetch_pass(QueryModule& db) {
    QList<TKanalTree> channels;
    load_tree_list(db, channels, TreeRows::visible_channels);
    if (channels.isEmpty())
        return {};

    std::vector<PlannedChannel> plans;
    std::vector<FeedRequest> requests;
    const QDateTime now = QDateTime::currentDateTime();
    for (const TKanalTree& channel : channels) {
        if (!is_due(channel, now))
            continue;
        if (std::optional<PlannedChannel> plan = plan_channel(db, channel)) {
            requests.push_back(feed_request(db, *plan));
            plans.push_back(std::move(*plan));
        }
    }

    FeedDownloads downloads(std::move(requests), {parallel_downloads_setting(), kDownloadsPerHost});
    FetchSummary summary;
    for (int i = 0; i < int(plans.size()); ++i) {
        const FeedResult result = downloads.take(i);
        try {
            if (store_result(db, plans[size_t(i)], result))
                ++summary.fetched;
        } catch (const SqlError& error) {
            ++summary.failed_writes;
            qCWarning(lcFetcher) << "channel" << plans[size_t(i)].channel.kanal_id
                                 << "not stored:" << error.what();
        } catch (const std::exception& error) {
            qCWarning(lcFetcher) << "channel" << plans[size_t(i)].channel.kanal_id
                                 << "skipped:" << error.what();
        }
        if (!result.file_name.isEmpty())
            QFile::remove(work_path(result.file_name));
    }
    notify_reader();
    return summary;
}

} // namespace newsvane
