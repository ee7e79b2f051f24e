#include "reader/manual_update.h"

#include "feeds/download.h"
#include "feeds/feed_downloads.h"
#include "feeds/feed_reader.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "reader/prompter.h"
#include "reader/watched_downloads.h"
#include "storage/channel_health.h"
#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/keyword_hunter.h"
#include "storage/tree_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <vector>

namespace newsvane {

namespace {

constexpr int kChannelBarEnd = 100;

// Marks a command as running for as long as it lives.
class BusyScope {
  public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& busy_;
};

void set_bar(QProgressBar* bar, int value) {
    if (bar)
        bar->setValue(value);
}

void set_label(QLabel* label, const QString& text) {
    if (label)
        label->setText(text);
}

// The first download trims the address; the second attempt, made when the
// file holds no feed, sends it as stored. The validators of the channel's last
// download let an unchanged feed answer 304.
FeedRequest feed_request(QueryModule& db, const TKanalTree& node, int chnl_id) {
    FeedRequest request;
    request.address = node.kanal_channel_link;
    request.options.user = node.kanal_autoryzacja_user;
    request.options.password = node.kanal_autoryzacja_password;
    request.options.max_redirects = kManualUpdateRedirectLimit;
    request.options.trim_address = true;
    request.validators = load_validators(db, chnl_id, node.kanal_channel_link);
    return request;
}

// A downloaded body becomes tmp/<file_name>, which stays for the next update
// to replace; the work file of an answer without a body goes. False when the
// download failed.
bool take_file(const FeedResult& result, const QString& file_name) {
    const QDir tmp(tmp_folder());
    const QString work = tmp.filePath(result.file_name);
    if (result.outcome == FeedOutcome::downloaded && !result.file_name.isEmpty() &&
        std::rename(QFile::encodeName(work).constData(),
                    QFile::encodeName(tmp.filePath(file_name)).constData()) == 0)
        return true;
    if (!result.file_name.isEmpty())
        QFile::remove(work);
    return result.outcome == FeedOutcome::not_modified;
}

} // namespace

ManualUpdate::ManualUpdate(QueryModule& db, Prompter& prompter, QWidget* window)
    : db_(db), prompter_(prompter), window_(window) {}

void ManualUpdate::Odwie1Click(std::optional<int> selected_node_id) {
    if (!selected_node_id || busy_)
        return;
    BusyScope busy(busy_);
    TKanalTree node;
    load_tree_row(db_, *selected_node_id, node);
    last_failure_ = {};
    if (update_channel(node, QString::fromLatin1(kManualUpdateFile)) != Outcome::skipped ||
        !last_failure_.failed())
        return;
    prompter_.show_message(
        window_,
        QString::fromUtf8(kDownloadFailedText).arg(node.kanal_nazwa, failure_text(last_failure_)));
}

void ManualUpdate::uaktualnij_wszystkie_kanaly() {
    if (busy_)
        return;
    BusyScope busy(busy_);
    QList<TKanalTree> channels;
    try {
        load_tree_list(db_, channels, TreeRows::visible_channels);
    } catch (const std::exception& error) {
        prompter_.show_message(window_, QString::fromUtf8(error.what()));
        return;
    }
    if (channels.isEmpty())
        return;

    set_label(progress_.label, QString::fromUtf8(kUpdatingChannelsText));
    if (progress_.channel)
        progress_.channel->setRange(0, kChannelBarEnd);
    if (progress_.overall) {
        progress_.overall->setRange(0, static_cast<int>(channels.size()));
        progress_.overall->setValue(0);
    }
    QCoreApplication::processEvents();

    // Channels without a tb_channel row download nothing (index -1).
    std::vector<int> chnl_ids;
    std::vector<int> indexes;
    std::vector<FeedRequest> requests;
    for (const TKanalTree& channel : channels) {
        TChannel metadata;
        load_channel(db_, channel.kanal_channel_id, metadata);
        chnl_ids.push_back(metadata.chnl_id);
        indexes.push_back(metadata.chnl_id == 0 ? -1 : int(requests.size()));
        if (metadata.chnl_id != 0)
            requests.push_back(feed_request(db_, channel, metadata.chnl_id));
    }
    WatchedDownloads downloads(std::move(requests),
                               {parallel_downloads_setting(), kDownloadsPerHost});

    const QString file_name = QString::fromLatin1(kManualUpdateFile);
    for (int i = 0; i < channels.size(); ++i) {
        set_channel_bar(0);
        set_label(progress_.label, channels[i].kanal_nazwa);
        // An error was shown: the pass ends here, the progress as it stands.
        if (indexes[size_t(i)] >= 0 &&
            finish_channel(channels[i], chnl_ids[size_t(i)], downloads, indexes[size_t(i)],
                           file_name) == Outcome::failed)
            return;
        set_bar(progress_.overall, i);
        set_channel_bar(kChannelBarEnd);
    }
    set_bar(progress_.channel, 0);
    set_bar(progress_.overall, 0);
    set_label(progress_.label, QString());
}

bool ManualUpdate::uaktualnij_kanal2(const TKanalTree& node, const QString& file_name) {
    if (busy_)
        return false;
    BusyScope busy(busy_);
    return update_channel(node, file_name) == Outcome::updated;
}

ManualUpdate::Outcome ManualUpdate::update_channel(const TKanalTree& node,
                                                   const QString& file_name) {
    TChannel metadata;
    load_channel(db_, node.kanal_channel_id, metadata);
    if (metadata.chnl_id == 0)
        return Outcome::skipped;
    WatchedDownloads downloads({feed_request(db_, node, metadata.chnl_id)}, {1, 1});
    return finish_channel(node, metadata.chnl_id, downloads, 0, file_name);
}

// Waits for the channel's download, then stores its items on this thread,
// which owns the database connection. A 304 stores nothing and counts as an
// update.
ManualUpdate::Outcome ManualUpdate::finish_channel(const TKanalTree& node, int chnl_id,
                                                   WatchedDownloads& downloads, int index,
                                                   const QString& file_name) {
    try {
        // Read anew for every channel, so a list changed meanwhile counts.
        const QStringList keywords = keyword_list(db_);
        // The downloads run on a thread of their own; the window keeps
        // painting and answering while it waits for this one.
        const FeedResult result = downloads.take(index);
        if (!take_file(result, file_name)) {
            record_outcome(node, chnl_id,
                           result.failure.failed()
                               ? result.failure
                               : DownloadFailure{DownloadProblem::unreachable, 0, {}});
            return Outcome::skipped;
        }
        if (result.outcome == FeedOutcome::downloaded) {
            if (!store_feed(node, chnl_id, keywords, file_name)) {
                record_outcome(node, chnl_id, {DownloadProblem::not_a_feed, 0, {}});
                return Outcome::skipped;
            }
            save_validators(db_, chnl_id, node.kanal_channel_link, result.validators);
        } else {
            set_last_build_date(db_, QString(), chnl_id);
        }
        record_outcome(node, chnl_id, {});
    } catch (const std::exception& error) {
        // The items stored before the error stay.
        prompter_.show_message(window_,
                               QString::fromUtf8(kManualUpdateErrorText)
                                   .arg(node.kanal_nazwa, QString::fromUtf8(error.what())));
        return Outcome::failed;
    }
    QCoreApplication::processEvents();
    wait_pause();
    if (refresh_)
        refresh_();
    return Outcome::updated;
}

// Parses the downloaded file and stores its items on this thread, which owns
// the database connection. The file stays in tmp/ for the next update to
// replace.
bool ManualUpdate::store_feed(const TKanalTree& node, int chnl_id, const QStringList& keywords,
                              const QString& file_name) {
    QList<TItem> items;
    TChannel parsed;
    reset_channel(parsed);
    if (parse_feed_file(QDir(tmp_folder()).filePath(file_name), items, parsed,
                        node.kanal_channel_link) == FeedFamily::none)
        return false;
    for (TItem& item : items) {
        if (match_keywords(keywords, item.item_title, item.item_description) > 0)
            item.item_lowca = 1;
        item.item_chanel_id = chnl_id;
        save_item(db_, item, SaveMode::primary);
    }
    set_last_build_date(db_, QString(), chnl_id);
    qCDebug(lcReader) << "channel" << node.kanal_id << "updated:" << items.size() << "items read";
    return true;
}

void ManualUpdate::record_outcome(const TKanalTree& node, int chnl_id,
                                  const DownloadFailure& failure) {
    last_failure_ = failure;
    if (failure.failed())
        qCDebug(lcReader) << "download failed:" << node.kanal_channel_link << failure_text(failure);
    save_download_outcome(db_, chnl_id, {QDateTime::currentDateTime(), failure});
    if (failure.failed() && failure_recorded_)
        failure_recorded_();
}

// The window keeps answering during the pause.
void ManualUpdate::wait_pause() {
    if (pause_.count() <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(pause_, &loop, &QEventLoop::quit);
    loop.exec();
}

void ManualUpdate::set_channel_bar(int value) {
    set_bar(progress_.channel, value);
    QCoreApplication::processEvents();
}

} // namespace newsvane
