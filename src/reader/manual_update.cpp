#include "reader/manual_update.h"

#include "feeds/download.h"
#include "feeds/feed_reader.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "reader/prompter.h"
#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/keyword_hunter.h"
#include "storage/tree_store.h"
#include "wizard/responsive_work.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <exception>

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

// A blocking transfer on a thread of its own; the window keeps painting and
// answering meanwhile.
bool run_download(const std::function<bool()>& transfer) {
    bool ok = false;
    run_while_responsive([&ok, &transfer] { ok = transfer(); });
    return ok;
}

} // namespace

ManualUpdate::ManualUpdate(TGlAdoDs_mod& db, Prompter& prompter, QWidget* window)
    : db_(db), prompter_(prompter), window_(window) {}

void ManualUpdate::Odwie1Click(std::optional<int> selected_node_id) {
    if (!selected_node_id || busy_)
        return;
    BusyScope busy(busy_);
    TKanalTree node;
    load_tree_row(db_, *selected_node_id, node);
    update_channel(node, QString::fromLatin1(kManualUpdateFile));
}

void ManualUpdate::uaktualnij_wszystkie_kanaly() {
    if (busy_)
        return;
    BusyScope busy(busy_);
    QList<TKanalTree> channels;
    try {
        load_tree_list(db_, channels, 1);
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

    for (int i = 0; i < channels.size(); ++i) {
        set_channel_bar(0);
        set_label(progress_.label, channels[i].kanal_nazwa);
        // An error was shown: the pass ends here, the progress as it stands.
        if (update_channel(channels[i], QString::fromLatin1(kManualUpdateFile)) == Outcome::failed)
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
    try {
        // Read anew for every channel, so a list changed meanwhile counts.
        const QStringList keywords = keyword_list(db_);
        if (!download(node, file_name)) {
            qCDebug(lcReader) << "download failed:" << node.kanal_channel_link;
            return Outcome::skipped;
        }
        store_feed(node, metadata.chnl_id, keywords, file_name);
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

// The first download trims the address; the second attempt, made when the
// file holds no feed, sends it as stored.
bool ManualUpdate::download(const TKanalTree& node, const QString& file_name) {
    DownloadOptions options;
    options.user = node.kanal_autoryzacja_user;
    options.password = node.kanal_autoryzacja_password;
    options.max_redirects = kManualUpdateRedirectLimit;
    options.trim_address = true;
    const QString address = node.kanal_channel_link;
    if (!run_download([&] { return download_to_tmp(address, file_name, options); }))
        return false;
    if (!is_feed_file(QDir(tmp_folder()).filePath(file_name)))
        run_download([&] { return download_second_attempt(address, file_name, options); });
    return true;
}

// Parses the downloaded file and stores its items on this thread, which owns
// the database connection. The file stays in tmp/ for the next update to
// replace.
void ManualUpdate::store_feed(const TKanalTree& node, int chnl_id, const QStringList& keywords,
                              const QString& file_name) {
    QList<TItem> items;
    TChannel parsed;
    reset_channel(parsed);
    parse_feed_file(QDir(tmp_folder()).filePath(file_name), items, parsed);
    for (TItem& item : items) {
        if (match_keywords(keywords, item.item_title, item.item_description) > 0)
            item.item_lowca = 1;
        item.item_chanel_id = chnl_id;
        save_item(db_, item, kSaveOnPrimary);
    }
    set_last_build_date(db_, QString(), chnl_id);
    qCDebug(lcReader) << "channel" << node.kanal_id << "updated:" << items.size() << "items read";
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
