#pragma once

#include "feed_server.h"
#include "storage/storage_fixture.h"

#include "storage/channel_store.h"
#include "storage/tree_store.h"

#include <QDateTime>

// A database of the test's engine with channels pointing at a FeedServer.
namespace newsvane::test {

struct ChannelSpec {
    int tree_id = 0;
    std::string feed;                // the FeedServer name
    qint64 seconds_since_update = 0; // negative: an update time in the future
    int period = 60;
    int notifications = 1;
    int hidden = 0;
    bool metadata_row = true; // false: kanal_channel_id points at no row
};

class FetcherTest : public StorageTest {
  protected:
    // The fetcher's modules on a database the reader has brought up to date
    // (the fetcher itself never upgrades the schema).
    QueryModule& open_fetcher() {
        open(QueryModuleRole::reader);
        return open(QueryModuleRole::fetcher);
    }

    // Stores the tree row (and its tb_channel row); the channel's chnl_id.
    int add_channel(const ChannelSpec& plan) {
        int channel_id = 900000 + plan.tree_id;
        if (plan.metadata_row) {
            TChannel channel;
            channel.chnl_title = QString::fromStdString(plan.feed);
            EXPECT_TRUE(save_channel(db(), channel));
            channel_id = channel.chnl_id;
        }
        TKanalTree node;
        node.kanal_id = plan.tree_id;
        node.kanal_nazwa = QString::fromStdString(plan.feed);
        node.kanal_typ = kKindChannel;
        node.kanal_parent = kTreeRootId;
        node.kanal_channel_id = channel_id;
        node.kanal_channel_link = feeds_.url(plan.feed);
        node.kanal_uakt_last = QDateTime::currentDateTime().addSecs(-plan.seconds_since_update);
        node.kanal_uakt_okres = plan.period;
        node.kanal_powiadomienia = plan.notifications;
        node.kanal_ukryty = plan.hidden;
        insert_tree_row(db(), node);
        return channel_id;
    }

    TKanalTree tree_row(int id) {
        TKanalTree row;
        load_tree_row(db(), id, row);
        return row;
    }
    int items_of(int channel_id) {
        return count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=?"),
                     {channel_id});
    }

    FeedServer feeds_;
};

} // namespace newsvane::test
