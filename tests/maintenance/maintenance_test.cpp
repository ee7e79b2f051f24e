/*
 * Runs CatalogMaintenance, the staged vanechan program and the reader's fetch_channel_metadata and
 * refresh_channel_metadata against feeds served on loopback. It checks which catalog nodes get a
 * channel metadata row and which downloads are retried. add_catalog puts six nodes in the
 * database, and expect_catalog_refreshed checks the state afterwards, whether the refresh ran
 * in-process or in the separate program.
 */
#include "fetcher/fetch_fixture.h"

#include "integration/folders.h"
#include "integration/window_messages.h"
#include "maintenance/catalog_maintenance.h"
#include "storage/channel_metadata_fetch.h"
#include "support/staged_program.h"

#include <QDir>
#include <QProcess>

#include <atomic>

using namespace newsvane;
using namespace newsvane::test;

namespace {

// A catalog node (kanal_newsvane 1) without a metadata row.
TKanalTree catalog_node(int id, const QString& link, int kind = kKindChannel) {
    // Every node hangs under kFirstCatalogId with kanal_newsvane set to 1. kanal_channel_id is not
    // set here; node 45 sets it to 1 itself.
    TKanalTree node;
    node.kanal_id = id;
    node.kanal_nazwa = QStringLiteral("katalog %1").arg(id);
    node.kanal_typ = kind;
    node.kanal_parent = kFirstCatalogId;
    node.kanal_channel_link = link;
    node.kanal_newsvane = 1;
    return node;
}

} // namespace

class Maintenance : public FetcherTest {
  protected:
    // Catalog channels: one with a titled feed, one untitled, one empty
    // answer, one missing feed, a catalog folder and a node that has its row.
    void add_catalog() {
        feeds_.set("titled", rss_document(QStringLiteral("Kanał z tytułem"), {}));
        feeds_.set("untitled", rss_document(QStringLiteral("  "), {}));
        // "empty" answers with an empty text/xml body, and "gone" is never set up, so its download
        // fails.
        feeds_.set("empty", "", "text/xml");
        insert_tree_row(db(), catalog_node(40, feeds_.url("titled")));
        insert_tree_row(db(), catalog_node(41, feeds_.url("untitled")));
        insert_tree_row(db(), catalog_node(42, feeds_.url("empty")));
        insert_tree_row(db(), catalog_node(43, feeds_.url("gone")));
        insert_tree_row(db(), catalog_node(44, feeds_.url("folder"), kKindFolder));
        TKanalTree done = catalog_node(45, feeds_.url("done"));
        done.kanal_channel_id = 1;
        insert_tree_row(db(), done);
    }
    void expect_catalog_refreshed() {
        // Node 40 must point at a row above 1, the id node 45 already holds, and that row must
        // carry the feed's title.
        const int channel_id = tree_row(40).kanal_channel_id;
        ASSERT_GT(channel_id, 1);
        TChannel channel;
        load_channel(db(), channel_id, channel);
        EXPECT_EQ(channel.chnl_title, QStringLiteral("Kanał z tytułem"));
        for (int id : {41, 42, 43, 44})
            EXPECT_EQ(tree_row(id).kanal_channel_id, 0) << id;
        EXPECT_EQ(tree_row(45).kanal_channel_id, 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_channel")), 2)
            << "nothing stored for an untitled, empty or missing feed";
        EXPECT_EQ(feeds_.requests("empty"), 2) << "an empty answer is fetched once more";
        EXPECT_EQ(feeds_.requests("gone"), 2) << "a failed download is tried once more";
        EXPECT_EQ(feeds_.requests("folder") + feeds_.requests("done"), 0);
    }
};
NEWSVANE_BOTH_ENGINES(Maintenance);

TEST_P(Maintenance, CatalogChannelsGetTheirMetadataRows) {
    open(QueryModuleRole::maintenance);
    add_catalog();
    CatalogMaintenance http_data_mod(db());
    // The untitled feed gets its own result, kUntitledFeed, and the refresh below leaves its node
    // without a row.
    EXPECT_EQ(http_data_mod.fetch_catalog_metadata(tree_row(41)), kUntitledFeed);
    http_data_mod.refresh_catalog_channels();
    expect_catalog_refreshed();

    // A second run finds nothing new to do for the titled feed.
    http_data_mod.refresh_catalog_channels();
    // Node 40 now has a row, so the second run skips it and the titled feed stays at one request.
    EXPECT_EQ(feeds_.requests("titled"), 1);
}

TEST_P(Maintenance, StagedVanechanRefreshesTheCatalogAndTellsTheReader) {
    open(QueryModuleRole::reader);
    add_catalog();
    // The database is closed before the staged program runs, then opened again afterwards to read
    // what the program stored.
    close();

    // A reachability host that answers, so the result does not depend on
    // what this machine's network manager reports.
    home_.write(QStringLiteral("sys.ini"),
                home_.read(QStringLiteral("sys.ini")) + "[serwer]\nping1=127.0.0.1\n");
    WindowMessageReceiver receiver;
    QList<int> received;
    for (int msg : {kMsgNetworkUp, kMsgNetworkDown})
        receiver.set_handler(msg, [&received, msg](int, int) { received << msg; });
    // Listening on reader_socket_name() lets these handlers receive the reachability message the
    // program sends to the reader.
    ASSERT_TRUE(receiver.listen(reader_socket_name()));
    QProcess process;
    EXPECT_EQ(run_staged_program(process, "vanechan"), 0)
        << process.readAllStandardError().toStdString();
    EXPECT_EQ(received, QList<int>{kMsgNetworkUp}) << "the reachability host answers";

    open(QueryModuleRole::reader);
    expect_catalog_refreshed();
}

// A feed whose first download fails (an HTTP error, then a refused
// connection) gets its row from the second attempt, when that one succeeds.
TEST_P(Maintenance, FailedFirstDownloadIsTriedOnceMore) {
    open(QueryModuleRole::maintenance);
    HttpServer server;
    std::atomic<int> requests = 0;
    server.raw().Get("/flaky", [&requests](const httplib::Request&, httplib::Response& res) {
        // The counter is atomic because the server's handler may run off the test thread. Request
        // 1 gets a 503, and every later one gets the feed.
        if (++requests == 1) {
            res.status = 503;
            return;
        }
        res.set_content(rss_document(QStringLiteral("Drugie podejście"), {}), "text/xml");
    });
    server.start();
    insert_tree_row(db(), catalog_node(46, server.url(QStringLiteral("/flaky"))));
    // Port 1 on loopback refuses the connection, so node 47 fails on both tries.
    insert_tree_row(db(), catalog_node(47, QStringLiteral("http://127.0.0.1:1/refused")));
    CatalogMaintenance http_data_mod(db());
    EXPECT_EQ(http_data_mod.fetch_catalog_metadata(tree_row(47)), 0) << "both attempts refused";
    http_data_mod.refresh_catalog_channels();
    // Exactly two requests: the failed one and the single retry that succeeded.
    EXPECT_EQ(requests, 2);
    TChannel channel;
    load_channel(db(), tree_row(46).kanal_channel_id, channel);
    EXPECT_EQ(channel.chnl_title, QStringLiteral("Drugie podejście"));
    EXPECT_EQ(tree_row(47).kanal_channel_id, 0);
}

// The reader's form: a row is made even from a feed that could not be read.
TEST_P(Maintenance, ChannelMetadataFetchAndRefresh) {
    open(QueryModuleRole::reader);
    feeds_.set("feed", rss_document(QStringLiteral("Pierwszy tytuł"), {}));
    // Unlike CatalogMaintenance, this form stores a row even when the download fails. The "gone"
    // node below gets one with an empty title and a higher id.
    const int id = fetch_channel_metadata(db(), catalog_node(5001, feeds_.url("feed")));
    ASSERT_GT(id, 1);
    TChannel channel;
    load_channel(db(), id, channel);
    EXPECT_EQ(channel.chnl_title, QStringLiteral("Pierwszy tytuł"));

    const int empty = fetch_channel_metadata(db(), catalog_node(5002, feeds_.url("gone")));
    ASSERT_GT(empty, id);
    load_channel(db(), empty, channel);
    EXPECT_EQ(channel.chnl_id, empty);
    EXPECT_TRUE(channel.chnl_title.isEmpty());

    feeds_.set("feed", rss_document(QStringLiteral("Nowy tytuł"), {}));
    TKanalTree stored = catalog_node(5001, feeds_.url("feed"));
    stored.kanal_channel_id = id;
    TChannel refreshed;
    // With kanal_channel_id set, the refresh updates that same row in place; with 0, as below, it
    // creates a new one.
    EXPECT_TRUE(refresh_channel_metadata(db(), stored, refreshed));
    EXPECT_EQ(refreshed.chnl_id, id);
    load_channel(db(), id, channel);
    EXPECT_EQ(channel.chnl_title, QStringLiteral("Nowy tytuł"));

    stored.kanal_channel_id = 0;
    EXPECT_TRUE(refresh_channel_metadata(db(), stored, refreshed));
    EXPECT_GT(refreshed.chnl_id, empty) << "no row yet: a new one";
    // At least three of the metadata downloads above are still in the temp folder as *tmp3.xml
    // files.
    EXPECT_TRUE(QDir(tmp_folder()).entryList({QStringLiteral("*tmp3.xml")}, QDir::Files).size() >=
                3)
        << "metadata downloads stay until the next start-up clean-up";
}
