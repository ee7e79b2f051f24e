/*
 * Tests for ManualUpdate, the reader's manual channel refresh. They cover three entry points:
 * Odwie1Click for one tree node, uaktualnij_wszystkie_kanaly for every visible channel, and
 * uaktualnij_kanal2, which downloads and stores a single tree row. The fixture builds a
 * ManualUpdate over the fixture's database, prompter and window, removes the pause and attaches a
 * label and two progress bars. Its refresh callback counts calls, snapshots the progress and may
 * run a hook that breaks storage partway through a pass. Feeds come from local HTTP servers. Each
 * case then checks the rows in tb_item, tb_kanaltree and tb_channel, the prompter's messages, the
 * work file in the temporary folder and the number of requests each server saw.
 */
#include "reader_fixture.h"

#include "fetcher/feed_server.h"
#include "fetcher/loopback_feeds.h"
#include "storage/storage_fixture.h"

#include "feeds/download.h"
#include "feeds/feed_downloads.h"
#include "integration/folders.h"
#include "integration/settings_file.h"
#include "reader/manual_update.h"
#include "storage/channel_store.h"
#include "storage/keyword_hunter.h"
#include "storage/tree_store.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSqlRecord>
#include <QTimer>

#include <chrono>
#include <thread>

namespace newsvane::test {
namespace {

using namespace std::chrono_literals;

// Stored as each channel's last update time, so the tests can show that a manual update leaves
// kanal_uakt_last unchanged.
const QDateTime kLastUpdate(QDate(2024, 3, 1), QTime(12, 0));

// What the label and the bars showed at one moment.
struct ProgressView {
    QString label;
    int channel = 0;
    int overall = 0;
    int channel_max = 0;
    int overall_max = 0;
    // Field-by-field equality, so whole snapshots and vectors of them compare with EXPECT_EQ.
    bool operator==(const ProgressView&) const = default;
};

// Lets gtest print a snapshot as "label" channel value/max overall value/max when a comparison
// fails.
std::ostream& operator<<(std::ostream& out, const ProgressView& view) {
    return out << '"' << view.label.toStdString() << "\" channel " << view.channel << '/'
               << view.channel_max << " overall " << view.overall << '/' << view.overall_max;
}

// Set-up shared by the cases against the embedded database.
class ManualUpdateTest : public ReaderTest {
  protected:
    ManualUpdateTest() {
        open_window();
        update = std::make_unique<ManualUpdate>(*db, prompter, window.get());
        // Without this, each channel would wait the default 3000 ms that the last case checks.
        update->set_pause(0ms);
        update->set_progress({&label, &channel_bar, &overall_bar});
        // Runs once for each channel that was stored. It records the progress as it stood then and
        // gives after_channel a chance to act between channels.
        update->set_refresh([this] {
            ++refreshes;
            seen.push_back(view());
            if (after_channel)
                after_channel();
        });
        // The welcome channel has no address; it would only be skipped.
        hide_tree_row(*db, 5000);
    }

    // A visible channel under the root whose address points at the feed;
    // returns the tree id.
    int add_feed_channel(const QString& name, const std::string& feed, int order = 0,
                         const QString& padding = {}) {
        // The channel row comes from add_channel. Its address, order and last update time are then
        // set with direct SQL so the padding reaches the stored value untrimmed.
        const int id = add_channel(name, kTreeRootId);
        db->exec_sql(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=?, kanal_order=?,"
                                    " kanal_uakt_last=? WHERE kanal_id=?"),
                     {padding + feeds.url(feed) + padding, order, kLastUpdate, id});
        // A known build date: a successful store empties it, and a failure leaves this text, so
        // tests can tell the two apart.
        set_last_build_date(*db, QStringLiteral("Tue, 15 Dec 2026"), channel_id_of(id));
        return id;
    }

    ProgressView view() const {
        return {label.text(), channel_bar.value(), overall_bar.value(), channel_bar.maximum(),
                overall_bar.maximum()};
    }

    // Counts the items stored under the tb_channel row linked to this tree row.
    int items_of(int tree_id) {
        return scalar(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=?"),
                      {channel_id_of(tree_id)});
    }
    // The column name is placed into the SQL text; only the tests pass it. The value comes from
    // the row whose title matches.
    int item_flag(const char* column, const QString& title) {
        return scalar(QStringLiteral("SELECT %1 FROM tb_item WHERE item_title=?")
                          .arg(QString::fromLatin1(column)),
                      {title});
    }
    QString build_date(int tree_id) {
        TChannel channel;
        load_channel(*db, channel_id_of(tree_id), channel);
        return channel.chnl_lastBuildDate;
    }
    // The file each channel's downloaded feed is written to, inside the program's temporary
    // folder.
    QString work_file() const {
        return QDir(tmp_folder()).filePath(QString::fromLatin1(kManualUpdateFile));
    }
    // Breaks storage by moving a table away, or undoes that. A failed ASSERT here ends only this
    // helper, not the calling test.
    void rename_items_table(const char* from, const char* to) {
        ASSERT_GE(db->exec_sql(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                   .arg(QString::fromLatin1(from), QString::fromLatin1(to))),
                  0);
    }

    // The feeds these channels point at. The server counts the requests each feed name receives.
    FeedServer feeds;
    QLabel label;
    QProgressBar channel_bar;
    QProgressBar overall_bar;
    std::unique_ptr<ManualUpdate> update;
    int refreshes = 0;
    std::vector<ProgressView> seen; // at every refresh
    // Run after every refresh when set. The storing-error case uses it to rename tb_item after a
    // chosen channel.
    std::function<void()> after_channel;
};

TEST_F(ManualUpdateTest, SelectedChannelIsStoredAsAManualUpdate) {
    // Letters a-z match in either case, other letters only as written.
    save_keywords(*db, 1, QStringLiteral("orzeł\r\nbocian"));
    // "o ORZEł nad" matches the keyword "orzeł": the ASCII letters fold case, and ł is written the
    // same in both.
    feeds.set("news", rss_document(QStringLiteral("Wieści"),
                                   {{QStringLiteral("Pierwsza"), QStringLiteral("o ORZEł nad")},
                                    {QStringLiteral("Druga"), QStringLiteral("nic")}}));
    // Blanks around the stored address: the first download trims them.
    const int id = add_feed_channel(QStringLiteral("Wieści"), "news", 0, QStringLiteral("  "));

    // Returns only when the channel has been downloaded and stored, so the checks below need no
    // waiting.
    update->Odwie1Click(id);

    EXPECT_EQ(items_of(id), 2);
    EXPECT_EQ(item_flag("item_lowca", QStringLiteral("Pierwsza")), 1);
    EXPECT_EQ(item_flag("item_lowca", QStringLiteral("Druga")), 0);
    // A manual update stores its items without marking any as new.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_nowy<>0")), 0);
    EXPECT_EQ(row(id).kanal_uakt_last, kLastUpdate);
    // The build date set by add_feed_channel is emptied by a successful store.
    EXPECT_EQ(build_date(id), QString());
    EXPECT_TRUE(QFile::exists(work_file()));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(prompter.messages.isEmpty());

    // The next update replaces the file and stores only the item not seen yet.
    feeds.set("news", rss_document(QStringLiteral("Wieści"),
                                   {{QStringLiteral("Pierwsza"), QStringLiteral("o ORZEł nad")},
                                    {QStringLiteral("Druga"), QStringLiteral("nic")},
                                    {QStringLiteral("Trzecia"), QStringLiteral("bocian")}}));
    // Stores the feed again into the same work file. Only the item not seen before, "Trzecia", is
    // added, making three.
    EXPECT_TRUE(update->uaktualnij_kanal2(row(id), QString::fromLatin1(kManualUpdateFile)));
    EXPECT_EQ(items_of(id), 3);
    EXPECT_EQ(item_flag("item_lowca", QStringLiteral("Trzecia")), 1);
    QFile file(work_file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Trzecia"));
    EXPECT_EQ(refreshes, 2);
    // One request per update: the first by Odwie1Click, the second by uaktualnij_kanal2.
    EXPECT_EQ(feeds.requests("news"), 2);
}

TEST_F(ManualUpdateTest, KeywordsAreReadAnewForEveryChannel) {
    feeds.set("news", rss_document(QStringLiteral("W"),
                                   {{QStringLiteral("Jeden"), QStringLiteral("o bocianie")}}));
    const int id = add_feed_channel(QStringLiteral("Wieści"), "news");
    update->Odwie1Click(id);
    EXPECT_EQ(item_flag("item_lowca", QStringLiteral("Jeden")), 0);

    // Saved after the first update; the second update still sees it, so keywords are not read once
    // at start.
    save_keywords(*db, 1, QStringLiteral("bocian"));
    feeds.set("news", rss_document(QStringLiteral("W"),
                                   {{QStringLiteral("Jeden"), QStringLiteral("o bocianie")},
                                    {QStringLiteral("Dwa"), QStringLiteral("o bocianie")}}));
    update->Odwie1Click(id);
    EXPECT_EQ(item_flag("item_lowca", QStringLiteral("Dwa")), 1);
}

// Cases that leave the items as they were, with no refresh; a download that
// fails says why, the others say nothing.
TEST_F(ManualUpdateTest, NothingHappensWithoutAFetchableChannel) {
    feeds.set("news", rss_document(QStringLiteral("W"), {{QStringLiteral("Jeden"), {}}}));
    // A folder row has no feed to fetch.
    const int folder = add_row(QStringLiteral("Katalog"), kKindFolder, kTreeRootId);
    const int orphan = add_feed_channel(QStringLiteral("Bez metadanych"), "news");
    // The tree row stays, but the tb_channel row it links to is gone.
    db->exec_sql(QStringLiteral("DELETE FROM tb_channel WHERE chnl_id=?"), {channel_id_of(orphan)});
    // No feed is set under this name, so the server answers 404.
    const int missing = add_feed_channel(QStringLiteral("Brak"), "missing");
    const int refused = add_feed_channel(QStringLiteral("Odmowa"), "news");
    // Swapping the scheme to gopher makes the address unusable before any request is sent.
    db->exec_sql(
        QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
        {feeds.url("news").replace(QStringLiteral("http:"), QStringLiteral("gopher:")), refused});
    const int items_before = scalar(QStringLiteral("SELECT count(*) FROM tb_item"));

    const struct {
        const char* name;
        // An empty optional stands for "nothing selected"; 987654 is an id with no tree row.
        std::optional<int> node;
    } cases[] = {
        {"no selection", std::nullopt},   {"folder", folder},
        {"fixed node", kTreeBookmarksId}, {"no tree row", 987654},
        {"no tb_channel row", orphan},    {"404", missing},
        {"address not http", refused},
    };
    for (const auto& c : cases) {
        update->Odwie1Click(c.node);
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tb_item")), items_before) << c.name;
        EXPECT_EQ(refreshes, 0) << c.name;
    }
    // Neither the orphan channel nor the one with the gopher address reached the server.
    EXPECT_EQ(feeds.requests("news"), 0);
    EXPECT_EQ(feeds.requests("missing"), 1);
    // A failed download keeps the build date, and below also the last update time.
    EXPECT_EQ(build_date(missing), QStringLiteral("Tue, 15 Dec 2026"));
    EXPECT_EQ(build_date(refused), QStringLiteral("Tue, 15 Dec 2026"));
    EXPECT_EQ(row(missing).kanal_uakt_last, kLastUpdate);
    // Only the two failed downloads report; the selection cases say nothing.
    EXPECT_EQ(prompter.messages,
              (QStringList{QStringLiteral("Nie udało się pobrać kanału „Brak”: Serwer odpowiedział "
                                          "błędem HTTP 404."),
                           QStringLiteral("Nie udało się pobrać kanału „Odmowa”: Adres jest "
                                          "nieprawidłowy.")}));
    prompter.messages.clear();
    // The same 404 through uaktualnij_kanal2 returns false but reports nothing.
    EXPECT_FALSE(update->uaktualnij_kanal2(row(missing), QString::fromLatin1(kManualUpdateFile)));
    EXPECT_TRUE(prompter.messages.isEmpty()) << "only \"Pobierz Newsy\" says it";
}

TEST_F(ManualUpdateTest, AllChannelsShowTheirProgressAndEndCleared) {
    feeds.set("a", rss_document(QStringLiteral("A"), {{QStringLiteral("a1"), {}}}));
    feeds.set("b", rss_document(QStringLiteral("B"),
                                {{QStringLiteral("b1"), {}}, {QStringLiteral("b2"), {}}}));
    // Order by kanal_order first: "Beta" comes before "Alfa".
    const int alfa = add_feed_channel(QStringLiteral("Alfa"), "a", 2);
    // Order 1 puts Beta first, ahead of Alfa at order 2, whatever the names.
    const int beta = add_feed_channel(QStringLiteral("Beta"), "b", 1);
    const int hidden = add_feed_channel(QStringLiteral("Ukryty"), "a", 0);
    hide_tree_row(*db, hidden);
    // A channel whose download fails is passed over, and the pass goes on.
    add_feed_channel(QStringLiteral("Gamma"), "missing", 3);

    update->uaktualnij_wszystkie_kanaly();

    EXPECT_EQ(items_of(beta), 2);
    EXPECT_EQ(items_of(alfa), 1);
    EXPECT_EQ(items_of(hidden), 0);
    EXPECT_EQ(feeds.requests("missing"), 1);
    // Refreshes come only for stored channels, Beta then Alfa. Gamma's 404 gives neither a refresh
    // nor a message. The overall maximum of 3 counts the visible channels, Gamma included, but not
    // the hidden row.
    const std::vector<ProgressView> expected = {
        {QStringLiteral("Beta"), 0, 0, 100, 3},
        {QStringLiteral("Alfa"), 0, 0, 100, 3},
    };
    EXPECT_EQ(seen, expected);
    // At the end the label is empty and both values are 0; the maxima stay as the pass set them.
    EXPECT_EQ(view(), (ProgressView{QString(), 0, 0, 100, 3}));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(row(alfa).kanal_uakt_last, kLastUpdate);
}

TEST_F(ManualUpdateTest, NoVisibleChannelLeavesTheProgressAlone) {
    label.setText(QStringLiteral("bez zmian"));
    channel_bar.setValue(7);
    overall_bar.setValue(9);
    update->uaktualnij_wszystkie_kanaly();
    // 100 is the bars' untouched maximum: with nothing to fetch, no progress is set and no refresh
    // runs.
    EXPECT_EQ(view(), (ProgressView{QStringLiteral("bez zmian"), 7, 9, 100, 100}));
    EXPECT_EQ(refreshes, 0);
}

TEST_F(ManualUpdateTest, UnreadableChannelListIsShownAndChangesNothing) {
    label.setText(QStringLiteral("bez zmian"));
    // Moving the tree table away makes reading the channel list fail.
    ASSERT_GE(db->exec_sql(QStringLiteral("ALTER TABLE tb_kanaltree RENAME TO tb_kanaltree_away")),
              0);
    update->uaktualnij_wszystkie_kanaly();
    // Put back before the assertions, so a failure cannot leave the table missing for the rest of
    // the case.
    ASSERT_GE(db->exec_sql(QStringLiteral("ALTER TABLE tb_kanaltree_away RENAME TO tb_kanaltree")),
              0);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.first().contains(QStringLiteral("tb_kanaltree")));
    EXPECT_EQ(label.text(), QStringLiteral("bez zmian"));
    // After the error the update is no longer busy, so later commands would be accepted.
    EXPECT_FALSE(update->busy());
}

// A storing error is shown once, naming the channel; the items stored before
// it stay and the pass ends there with the progress as it stood.
TEST_F(ManualUpdateTest, StoringErrorIsShownOnceAndStopsThePass) {
    // Each of the four feeds holds one item titled with its own name.
    for (const char* name : {"a", "b", "c", "d"})
        feeds.set(name, rss_document(QString::fromLatin1(name), {{QString::fromLatin1(name), {}}}));
    const int a = add_feed_channel(QStringLiteral("Alfa"), "a", 1);
    const int b = add_feed_channel(QStringLiteral("Beta"), "b", 2);
    const int c = add_feed_channel(QStringLiteral("Gamma"), "c", 3);
    const int d = add_feed_channel(QStringLiteral("Delta"), "d", 4);
    // After the second refresh, Beta has been stored, so tb_item vanishes just before Gamma is
    // stored.
    after_channel = [this] {
        if (refreshes == 2)
            rename_items_table("tb_item", "tb_item_away");
    };

    update->uaktualnij_wszystkie_kanaly();

    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.first().startsWith(
        QStringLiteral("Błąd podczas pobierania kanału \"Gamma\":\n")))
        << prompter.messages.first().toStdString();
    // Gamma was downloaded once and then failed while being stored.
    EXPECT_EQ(feeds.requests("c"), 1);
    // Delta may have been downloaded alongside; it is never stored, and its
    // work file goes.
    EXPECT_TRUE(QDir(tmp_folder()).entryList({QStringLiteral("*tmp2*")}, QDir::Files).isEmpty());
    // Gamma's name stays on the label. Overall stands at 1 of 4 channels, as it stood when the
    // error hit.
    EXPECT_EQ(view(), (ProgressView{QStringLiteral("Gamma"), 0, 1, 100, 4}));
    // The failed store leaves Gamma's build date as it was.
    EXPECT_EQ(build_date(c), QStringLiteral("Tue, 15 Dec 2026"));
    EXPECT_FALSE(update->busy());

    // Restored before counting; Alfa and Beta keep their items, and Gamma and Delta have none.
    rename_items_table("tb_item_away", "tb_item");
    EXPECT_EQ(items_of(a), 1);
    EXPECT_EQ(items_of(b), 1);
    EXPECT_EQ(items_of(c), 0);
    EXPECT_EQ(items_of(d), 0);
}

// The duplicate test of the second item fails: the first item stays stored,
// the third is never tried.
TEST_F(ManualUpdateTest, ItemsStoredBeforeAnErrorStay) {
    feeds.set("news", rss_document(QStringLiteral("W"), {{QStringLiteral("boom"), {}},
                                                         {QStringLiteral("dwa"), {}},
                                                         {QStringLiteral("trzy"), {}}}));
    const int id = add_feed_channel(QStringLiteral("Wieści"), "news");
    // tb_item becomes a view that stores into the real table and fails to be
    // read once a "boom" row exists (abs() of the smallest integer overflows;
    // LIMIT keeps the condition from being narrowed to the rows asked for).
    const QString columns = QStringLiteral(
        "item_chanel_id,item_title,item_link,item_guidispermalink,item_guid,item_pubdate,"
        "item_pubdate_data,item_description,item_category,item_author,item_category_domain,"
        "item_comments,item_source,item_przeczytana,item_pobrano,item_zakladka,item_lowca,"
        "item_uid,item_nowy,item_source_url");
    // Prefixes each column with NEW., so "a,b" becomes "NEW.a,NEW.b" for the trigger's VALUES
    // list.
    const QString values = QStringLiteral("NEW.") +
                           QString(columns).replace(QStringLiteral(","), QStringLiteral(",NEW."));
    // The real table moves aside, and a view takes the name tb_item.
    rename_items_table("tb_item", "tb_item_real");
    for (const QString& sql :
         {QStringLiteral("CREATE VIEW tb_item AS SELECT * FROM tb_item_real WHERE CASE WHEN"
                         " item_title='boom' THEN abs(-9223372036854775807 - 1) ELSE 1 END"
                         " LIMIT -1"),
          QStringLiteral("CREATE TRIGGER tb_item_store INSTEAD OF INSERT ON tb_item BEGIN"
                         " INSERT INTO tb_item_real(%1) VALUES (%2); END")
              .arg(columns, values)})
        ASSERT_GE(db->exec_sql(sql), 0) << sql.toStdString();

    // The read of the view fails while the second item is checked, so the call returns false.
    EXPECT_FALSE(update->uaktualnij_kanal2(row(id), QString::fromLatin1(kManualUpdateFile)));

    ASSERT_EQ(prompter.messages.size(), 1);
    // The single message names the channel in double quotes.
    EXPECT_TRUE(prompter.messages.first().contains(QStringLiteral("\"Wieści\"")));
    EXPECT_EQ(refreshes, 0);
    // No refresh ran and the build date is unchanged: a failure partway through a channel does not
    // count as an update.
    EXPECT_EQ(build_date(id), QStringLiteral("Tue, 15 Dec 2026"));
    ASSERT_GE(db->exec_sql(QStringLiteral("DROP VIEW tb_item")), 0);
    rename_items_table("tb_item_real", "tb_item");
    // Read from the real table: "boom" was stored once before the failure and stays, and it is the
    // channel's only item.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_title='boom'")), 1);
    EXPECT_EQ(items_of(id), 1);
}

// The download runs off the window's thread: timers keep firing, and a second
// command meanwhile does nothing.
TEST_F(ManualUpdateTest, WindowAnswersDuringTheDownloadAndRefusesASecondCommand) {
    // A separate server whose feed answers only after 600 ms, so the download is still running
    // when the timer fires.
    HttpServer slow;
    slow.raw().Get("/slowfeed", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(600ms);
        res.set_content(rss_document(QStringLiteral("S"), {{QStringLiteral("wolny"), {}}}),
                        "text/xml");
    });
    slow.start();
    feeds.set("other", rss_document(QStringLiteral("O"), {{QStringLiteral("inny"), {}}}));
    // No order, padding or build date here; only the address matters for this channel.
    const int id = add_channel(QStringLiteral("Wolny"), kTreeRootId);
    db->exec_sql(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
                 {slow.url(QStringLiteral("/slowfeed")), id});
    const int other = add_feed_channel(QStringLiteral("Inny"), "other");

    int ticks = 0;
    bool was_busy = false;
    QTimer timer;
    timer.setInterval(20);
    // On the third tick, about 60 ms in, the first download is still running. The handler records
    // busy and tries all three commands.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks != 3)
            return;
        was_busy = update->busy();
        update->uaktualnij_wszystkie_kanaly();
        update->Odwie1Click(other);
        // uaktualnij_kanal2 returns false at once while another download runs.
        EXPECT_FALSE(update->uaktualnij_kanal2(row(other), QStringLiteral("tmpuakt.xml")));
    });
    timer.start();
    // Blocks until the slow channel is stored but keeps the event loop turning, which is why the
    // timer keeps ticking.
    update->Odwie1Click(id);
    timer.stop();

    EXPECT_TRUE(was_busy);
    // At least five ticks passed during the call, so timers kept firing while it ran.
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(items_of(id), 1);
    // None of the refused commands fetched the other feed.
    EXPECT_EQ(feeds.requests("other"), 0);
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_EQ(refreshes, 1);
    // Once the first command has finished, the same command is accepted.
    update->Odwie1Click(other);
    EXPECT_EQ(items_of(other), 1);
}

// The validators of the last download go with the next request; a 304
// stores nothing, counts as an update and leaves the last body in place.
TEST_F(ManualUpdateTest, UnchangedFeedAnswers304) {
    // A local server that serves numbered feeds and records the validators each request carries.
    LoopbackFeeds loopback("127.0.0.1");
    const int id = add_channel(QStringLiteral("Wieści"), kTreeRootId);
    db->exec_sql(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=?, kanal_uakt_last=?"
                                " WHERE kanal_id=?"),
                 {loopback.url(1), kLastUpdate, id});
    // Feed 1 has three items. The ETag of its first version is saved for this channel and address.
    update->Odwie1Click(id);
    EXPECT_EQ(items_of(id), 3);
    EXPECT_EQ(load_validators(*db, channel_id_of(id), loopback.url(1)).etag,
              QString::fromStdString(LoopbackFeeds::etag(1, 0)));

    // Put back so the 304 pass can show it also empties the build date.
    set_last_build_date(*db, QStringLiteral("Tue, 15 Dec 2026"), channel_id_of(id));
    update->Odwie1Click(id);
    // The stored ETag is the first condition the server received on the second request.
    EXPECT_EQ(loopback.conditions(1).first, LoopbackFeeds::etag(1, 0));
    EXPECT_EQ(loopback.not_modified(), 1);
    EXPECT_EQ(loopback.requests(), 2) << "no second attempt after a 304";
    EXPECT_EQ(items_of(id), 3);
    // The 304 counts as an update: it refreshes and empties the build date, but stores nothing.
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(build_date(id), QString());
    EXPECT_EQ(row(id).kanal_uakt_last, kLastUpdate);
    QFile file(work_file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The work file still holds the body of the first download.
    EXPECT_TRUE(file.readAll().contains("Kanał 1"));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// "Pobierz" downloads side by side (at most two per host) and stores in the
// tree's order; later feeds answer sooner here.
TEST_F(ManualUpdateTest, AllChannelsDownloadSideBySideAndStoreInOrder) {
    // Records the highest number of requests running at once across all three hosts.
    Concurrency overall;
    // Later feeds answer sooner: feed 0 waits 210 ms, feed 5 waits 60 ms.
    const auto later_answers_sooner = [](int feed) {
        return std::chrono::milliseconds(30 * (7 - feed));
    };
    std::vector<std::unique_ptr<LoopbackFeeds>> hosts;
    for (const char* host : {"127.0.0.1", "127.0.0.2", "127.0.0.3"})
        hosts.push_back(std::make_unique<LoopbackFeeds>(host, &overall, later_answers_sooner));
    std::vector<int> ids;
    // Six channels in tree order 0 to 5, spread over the hosts: feed n goes to 127.0.0.(n%3+1).
    for (int feed = 0; feed < 6; ++feed) {
        ids.push_back(add_channel(QStringLiteral("Kanał %1").arg(feed), kTreeRootId));
        db->exec_sql(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=?, kanal_order=?"
                                    " WHERE kanal_id=?"),
                     {hosts[size_t(feed % 3)]->url(feed), feed, ids.back()});
    }

    update->uaktualnij_wszystkie_kanaly();

    // Three items per feed, expected grouped by feed in tree order even though later feeds
    // answered first.
    QStringList expected;
    for (int feed = 0; feed < 6; ++feed)
        for (int i = 0; i < 3; ++i)
            expected << QStringLiteral("127.0.0.%1 %2 %3").arg(feed % 3 + 1).arg(feed).arg(i);
    QStringList stored;
    QSqlQuery query = db->open_query(
        QStringLiteral("SELECT item_title FROM tb_item WHERE item_id>1 ORDER BY item_id"));
    while (query.next())
        stored << query.value(0).toString();
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(refreshes, 6);
    // More than one download ran at once overall, and no host served more than kDownloadsPerHost
    // at a time.
    EXPECT_GT(overall.max(), 1);
    for (const auto& host : hosts)
        EXPECT_LE(host->max_concurrent(), kDownloadsPerHost);
    QFile file(work_file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each channel overwrites the same work file, so it ends with the last channel's feed, and no
    // extra download file is left.
    EXPECT_TRUE(file.readAll().contains("Kanał 5")) << "the last channel's feed stays";
    EXPECT_TRUE(QDir(tmp_folder()).entryList({QStringLiteral("*tmp2*")}, QDir::Files).isEmpty());

    // With this setting at 1, downloads run one at a time, as the maximum of 1 below shows.
    write_setting(QStringLiteral("ustawienia"), QStringLiteral("rownoleglepobieranie"),
                  QStringLiteral("1"));
    Concurrency one_at_a_time;
    LoopbackFeeds single("127.0.0.4", &one_at_a_time);
    // All six channels now point at one host without delays.
    for (int feed = 0; feed < 6; ++feed)
        db->exec_sql(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE "
                                    "kanal_id=?"),
                     {single.url(feed), ids[size_t(feed)]});
    update->uaktualnij_wszystkie_kanaly();
    EXPECT_EQ(single.requests(), 6);
    EXPECT_EQ(one_at_a_time.max(), 1);
}

TEST_F(ManualUpdateTest, PausesThreeSecondsUnlessChanged) {
    // A fresh ManualUpdate whose pause was never changed reports 3000 ms.
    EXPECT_EQ(ManualUpdate(*db, prompter, window.get()).pause(), 3000ms);
}

// One channel on the server engine: stored once, a second pass adds nothing.
TEST(ManualUpdateMariaDb, ChannelIsStoredOnceOnTheServer) {
    TempHome home;
    // The same checks against a server engine instead of the embedded database.
    TestDatabase database(Engine::mysql, home);
    FeedServer feeds;
    // The keyword "łÓdŹ" matches only as written; the item below that carries it gets item_lowca
    // 1, and the other gets 0.
    feeds.set("news", rss_document(QStringLiteral("Wieści"),
                                   {{QStringLiteral("Żółw"), QStringLiteral("łÓdŹ")},
                                    {QStringLiteral("Jeż"), QStringLiteral("nic")}}));
    {
        Connections data;
        QueryModule db(data, QueryModuleRole::reader);
        save_keywords(db, 1, QStringLiteral("łÓdŹ"));
        TChannel channel;
        channel.chnl_title = QStringLiteral("Wieści");
        // Saving fills chnl_id, which the tree row links to next.
        ASSERT_TRUE(save_channel(db, channel));
        TKanalTree node;
        node.kanal_nazwa = QStringLiteral("Wieści");
        node.kanal_typ = kKindChannel;
        node.kanal_parent = kTreeRootId;
        node.kanal_channel_id = channel.chnl_id;
        node.kanal_channel_link = feeds.url("news");
        node.kanal_uakt_last = kLastUpdate;
        // Saving fills node.kanal_id, which Odwie1Click uses below.
        save_tree_row(db, node);

        TestPrompter prompter;
        QWidget window;
        ManualUpdate update(db, prompter, &window);
        update.set_pause(0ms);
        // The channel is stored twice, once directly and once through Odwie1Click. Two rows
        // afterwards show that the second pass added nothing.
        EXPECT_TRUE(update.uaktualnij_kanal2(node, QString::fromLatin1(kManualUpdateFile)));
        update.Odwie1Click(node.kanal_id);

        const QList<QSqlRecord> rows = db.open_query_copy(
            QStringLiteral("SELECT item_title, item_lowca, item_nowy FROM tb_item"
                           " WHERE item_chanel_id=? ORDER BY item_title"),
            {channel.chnl_id});
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].value(0).toString(), QStringLiteral("Jeż"));
        EXPECT_EQ(rows[0].value(1).toInt(), 0);
        EXPECT_EQ(rows[1].value(0).toString(), QStringLiteral("Żółw"));
        EXPECT_EQ(rows[1].value(1).toInt(), 1);
        // Neither item is marked new.
        EXPECT_EQ(rows[0].value(2).toInt() + rows[1].value(2).toInt(), 0);
        TKanalTree stored;
        load_tree_row(db, node.kanal_id, stored);
        EXPECT_EQ(stored.kanal_uakt_last, kLastUpdate);
        EXPECT_TRUE(prompter.messages.isEmpty());
    }
    // Each of the two updates downloaded the feed once.
    EXPECT_EQ(feeds.requests("news"), 2);
}

} // namespace
} // namespace newsvane::test
