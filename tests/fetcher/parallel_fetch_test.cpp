/*
 * Runs fetch cycles against loopback feed servers and checks what the fetcher stores and keeps
 * between runs: each channel's validators, how a 304 is handled, and the item rows written with
 * one or several downloads at once. The fixture points channels at LoopbackFeeds addresses, writes
 * the rownoleglepobieranie setting, and reads back tb_item rows and leftover work files. Each test
 * opens the fetcher, starts its servers and adds channels before calling fetch_cycle, whose result
 * is compared with the number of channels updated in that run.
 */
#include "fetch_fixture.h"
#include "loopback_feeds.h"

#include "feeds/feed_downloads.h"
#include "fetcher/fetch_cycle.h"
#include "integration/folders.h"
#include "integration/settings_file.h"

#include <QDir>

#include <memory>

using namespace newsvane;
using namespace newsvane::test;
using namespace std::chrono_literals;

namespace {

class ParallelFetch : public FetcherTest {
  protected:
    // A channel due on every run whose address is the given one; its chnl_id.
    int add_loopback_channel(int tree_id, const QString& address) {
        const int channel = add_channel({tree_id, "unused", 0, 0});
        // The tree row whose kanal_id is tree_id gets the address and an order value equal to that
        // id, so the channels' order follows their ids.
        exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=?, kanal_order=? WHERE "
                            "kanal_id=?"),
             {address, tree_id, tree_id});
        return channel;
    }
    void set_parallel(const QString& value) {
        write_setting(QStringLiteral("ustawienia"), QStringLiteral("rownoleglepobieranie"), value);
    }
    // Every stored item as "channel id: title", in the order of the item ids.
    QStringList stored_items() {
        // Pairing channel id with title lets one comparison catch a row stored for the wrong
        // channel or in another order; rows with item_id 1 or lower are left out.
        QSqlQuery query = db().open_query(QStringLiteral(
            "SELECT item_chanel_id, item_title FROM tb_item WHERE item_id>1 ORDER BY item_id"));
        QStringList items;
        while (query.next())
            items << query.value(0).toString() + QStringLiteral(": ") + query.value(1).toString();
        return items;
    }
    QStringList work_files() {
        return QDir(tmp_folder()).entryList({QStringLiteral("*tmp2*")}, QDir::Files);
    }
};
NEWSVANE_BOTH_ENGINES(ParallelFetch);

TEST_P(ParallelFetch, UnchangedFeedAnswers304AndStoresNothing) {
    open_fetcher();
    LoopbackFeeds feeds("127.0.0.1");
    const QString link = feeds.url(1);
    const int channel = add_loopback_channel(5001, link);

    // First run: nothing is stored yet, so the server sees no validators (an empty pair), and
    // three items plus the answer's ETag and Last-Modified are kept.
    EXPECT_EQ(fetch_cycle(db()), 1);
    EXPECT_EQ(items_of(channel), 3);
    EXPECT_EQ(feeds.conditions(1), std::make_pair(std::string(), std::string()));
    const HttpValidators first{QString::fromStdString(LoopbackFeeds::etag(1, 0)),
                               QString::fromLatin1(LoopbackFeeds::kLastModified)};
    EXPECT_EQ(load_validators(db(), channel, link), first);

    // Moving the last update two days back lets the later check prove that a 304 refreshes
    // kanal_uakt_last; the last build date set next is expected to be cleared by that 304.
    const QDateTime long_ago = QDateTime::currentDateTime().addDays(-2);
    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_uakt_last=? WHERE kanal_id=?"),
         {long_ago, 5001});
    set_last_build_date(db(), QStringLiteral("Tue, 15 Dec 2026"), channel);
    EXPECT_EQ(fetch_cycle(db()), 1) << "a 304 is a successful update";
    EXPECT_EQ(feeds.conditions(1),
              std::make_pair(LoopbackFeeds::etag(1, 0), std::string(LoopbackFeeds::kLastModified)));
    EXPECT_EQ(feeds.not_modified(), 1);
    EXPECT_EQ(feeds.requests(), 2) << "no second attempt after a 304";
    EXPECT_EQ(items_of(channel), 3);
    EXPECT_GT(tree_row(5001).kanal_uakt_last, QDateTime::currentDateTime().addSecs(-60));
    TChannel metadata;
    load_channel(db(), channel, metadata);
    EXPECT_EQ(metadata.chnl_lastBuildDate, QString());
    EXPECT_EQ(load_validators(db(), channel, link), first);

    // A new version changes the ETag to etag(1, 1) and adds one item, taking the channel from 3 to
    // 4 items.
    feeds.next_version();
    fetch_cycle(db());
    EXPECT_EQ(items_of(channel), 4);
    EXPECT_EQ(load_validators(db(), channel, link).etag,
              QString::fromStdString(LoopbackFeeds::etag(1, 1)));

    feeds.next_version();
    feeds.send_validators(false);
    fetch_cycle(db());
    EXPECT_EQ(items_of(channel), 5);
    EXPECT_TRUE(load_validators(db(), channel, link).empty()) << "an answer without them clears";
    EXPECT_TRUE(work_files().isEmpty());
}

// Items that could not be stored must not leave the validators behind, or
// the next run would hear 304 and never store them.
TEST_P(ParallelFetch, ValidatorsAreKeptOnlyWithTheStoredItems) {
    open_fetcher();
    LoopbackFeeds feeds("127.0.0.1");
    const QString link = feeds.url(1);
    const int channel = add_loopback_channel(5001, link);
    // With tb_item renamed, storing the items fails during this run; the table is renamed back
    // before checking that no validators were saved.
    exec(QStringLiteral("ALTER TABLE tb_item RENAME TO tb_item_away"));
    EXPECT_EQ(fetch_cycle(db()), 1) << "items left out do not stop the channel";
    exec(QStringLiteral("ALTER TABLE tb_item_away RENAME TO tb_item"));
    EXPECT_TRUE(load_validators(db(), channel, link).empty());

    // With no saved validators, the next request gets a full answer instead of a 304, and the
    // three items are stored.
    EXPECT_EQ(fetch_cycle(db()), 1);
    EXPECT_EQ(feeds.not_modified(), 0);
    EXPECT_EQ(items_of(channel), 3);
}

// Twelve channels on three hosts, later feeds answering sooner: every run
// stores the same rows in the same id order, whatever runs at once.
TEST_P(ParallelFetch, ParallelPassStoresWhatASequentialPassStores) {
    open_fetcher();
    // One counter, shared by all three servers, records the most downloads running at the same
    // moment.
    Concurrency overall;
    const auto later_answers_sooner = [](int feed) {
        // Feed 0 waits 20 × 13 = 260 ms and feed 11 waits 40 ms, so the later channels answer
        // first.
        return std::chrono::milliseconds(20 * (13 - feed));
    };
    std::vector<std::unique_ptr<LoopbackFeeds>> hosts;
    for (const char* host : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
        hosts.push_back(std::make_unique<LoopbackFeeds>(host, &overall, later_answers_sooner));
        // Without validators every repeated run gets the full feeds, so each run stores all items
        // again.
        hosts.back()->send_validators(false);
    }
    for (int feed = 0; feed < 12; ++feed)
        add_loopback_channel(5001 + feed, hosts[size_t(feed % 3)]->url(feed));
    // This path has /none/ in place of /feed/, so the channel fails and the cycle counts 12 of its
    // 13 channels; 12 × 3 items gives the 36 rows.
    add_loopback_channel(
        5100, hosts[0]->url(99).replace(QStringLiteral("/feed/"), QStringLiteral("/none/")));

    set_parallel(QStringLiteral("1"));
    EXPECT_EQ(fetch_cycle(db()), 12);
    const QStringList sequential = stored_items();
    ASSERT_EQ(sequential.size(), 36);
    EXPECT_EQ(overall.max(), 1) << "rownoleglepobieranie 1: one download at a time";

    for (const char* setting : {"6", "abc"}) {
        // Clearing the items makes each run store everything again, so its id order can be
        // compared with the sequential run.
        exec(QStringLiteral("DELETE FROM tb_item WHERE item_id>1"));
        set_parallel(QString::fromLatin1(setting));
        EXPECT_EQ(fetch_cycle(db()), 12) << setting;
        EXPECT_EQ(stored_items(), sequential) << setting;
    }
    EXPECT_GT(overall.max(), 1) << "the default lets downloads run side by side";
    EXPECT_LE(overall.max(), kDefaultParallelDownloads);
    for (const auto& host : hosts)
        EXPECT_LE(host->max_concurrent(), kDownloadsPerHost);
    EXPECT_TRUE(work_files().isEmpty());
}

} // namespace
