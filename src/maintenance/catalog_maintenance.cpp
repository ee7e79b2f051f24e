/*
 * A maintenance pass that tests the network and then gives catalog channels their feed metadata.
 * Each tree node listed without metadata is read again. If it is of channel kind and still has no
 * stored channel, its feed is downloaded, parsed and saved, and the new channel id is written back
 * to the node. Database errors are counted so the pass can tell when every write failed. Other
 * exceptions are only logged.
 */
#include "maintenance/catalog_maintenance.h"

#include "feeds/download.h"
#include "feeds/feed_reader.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/reachability.h"
#include "storage/channel_metadata_fetch.h"
#include "storage/channel_store.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QDir>
#include <QFileInfo>

namespace newsvane {

void CatalogMaintenance::run_maintenance() {
    // The result is not used: the refresh runs whether or not the network counts as up.
    check_network();
    refresh_catalog_channels();
}

void CatalogMaintenance::refresh_catalog_channels() {
    QList<TKanalTree> nodes;
    load_tree_list(db_, nodes, TreeRows::catalog_channels_without_metadata);
    int refreshed = 0;
    int failed_writes = 0;
    for (const TKanalTree& listed : nodes) {
        try {
            refresh_node(listed.kanal_id);
            ++refreshed;
        } catch (const SqlError& error) {
            ++failed_writes;
            qCWarning(lcFetcher) << "catalog node" << listed.kanal_id
                                 << "not stored:" << error.what();
        } catch (const std::exception& error) {
            qCWarning(lcFetcher) << "catalog node" << listed.kanal_id << "left:" << error.what();
        }
    }
    // True only when at least one write failed and none succeeded. An empty list leaves it false.
    every_write_failed_ = failed_writes > 0 && refreshed == 0;
}

// The node is read again, since the reader may have given it a row meanwhile.
void CatalogMaintenance::refresh_node(int tree_id) {
    TKanalTree node;
    load_tree_row(db_, tree_id, node);
    TChannel channel;
    reset_channel(channel);
    if (node.kanal_id > 0)
        load_channel(db_, node.kanal_channel_id, channel);
    // A node that already has a stored channel, or is not of kind kKindChannel, is left as it is.
    if (channel.chnl_id != 0 || node.kanal_typ != kKindChannel)
        return;
    const int id = fetch_catalog_metadata(node);
    // 0 means failure and kUntitledFeed a feed without a title; neither is written to the node.
    if (id == 0 || id == kUntitledFeed)
        return;
    node.kanal_channel_id = id;
    set_tree_channel_id(db_, node);
}

int CatalogMaintenance::fetch_catalog_metadata(const TKanalTree& node) {
    QString file_name;
    const bool downloaded = !download_metadata_feed(node, {}, &file_name).isEmpty();
    // Without a file name there is nothing to retry or read.
    if (file_name.isEmpty())
        return 0;
    const QString path = QDir(tmp_folder()).filePath(file_name);
    // A failed download (an HTTP error, a refused connection) or an empty
    // answer gets one more try the way a browser would fetch it.
    bool retried = false;
    if (!downloaded || QFileInfo(path).size() == 0)
        retried = download_second_attempt(node.kanal_channel_link, file_name);
    // A successful retry makes up for a failed first download, but the file must exist either way.
    if ((!downloaded && !retried) || !QFileInfo::exists(path))
        return 0;

    TChannel channel;
    reset_channel(channel);
    // A file that is not taken for a feed leaves the channel as reset_channel left it, so its
    // title decides the result.
    if (is_feed_file(path)) {
        QList<TItem> items;
        parse_feed_file(path, items, channel);
    }
    if (channel.chnl_title.trimmed().isEmpty())
        return kUntitledFeed;
    if (!save_channel(db_, channel))
        return 0;
    return channel.chnl_id;
}

} // namespace newsvane
