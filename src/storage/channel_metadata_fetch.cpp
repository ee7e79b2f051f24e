/*
 * Downloads a channel's feed into a claimed work file and parses only its channel-level fields
 * into a TChannel, which save_channel then inserts or updates. parse_metadata is shared by the
 * insert and the refresh paths, and the items it parses are discarded. A failed download yields
 * the reset record, so a row is still written, with empty texts.
 */
#include "storage/channel_metadata_fetch.h"

#include "feeds/download.h"
#include "feeds/feed_reader.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "storage/channel_store.h"

#include <QDir>
#include <QList>

namespace newsvane {

namespace {

// The feed's channel data in a reset record; a missing download leaves it reset.
TChannel parse_metadata(const TKanalTree& node) {
    // Reset first, so a failed download returns empty texts and id 0, and saving that record
    // inserts a new row.
    TChannel channel;
    reset_channel(channel);
    const QString path = download_metadata_feed(node);
    if (path.isEmpty())
        return channel;
    QList<TItem> items;
    parse_feed_file(path, items, channel);
    return channel;
}

} // namespace

QString download_metadata_feed(const TKanalTree& node, const AbortFlag& abort, QString* work_file) {
    const QString file_name = reserve_work_file(QString::fromLatin1(kMetadataFileSuffix));
    // The claimed name is handed out before the empty check and before downloading, so the caller
    // learns it even when the download fails.
    if (work_file)
        *work_file = file_name;
    if (file_name.isEmpty())
        return {};
    DownloadOptions options;
    options.proxy = ProxyChoice::direct;
    options.max_redirects = kRedirectLimit;
    options.abort = abort;
    if (!download_to_tmp(node.kanal_channel_link, file_name, options)) {
        qCDebug(lcStorage) << "metadata download failed:" << node.kanal_channel_link;
        return {};
    }
    return QDir(tmp_folder()).filePath(file_name);
}

int fetch_channel_metadata(QueryModule& db, const TKanalTree& node) {
    TChannel channel = parse_metadata(node);
    // A refused insert gives 0, so the node keeps no id of a missing row.
    return save_channel(db, channel) ? channel.chnl_id : 0;
}

bool refresh_channel_metadata(QueryModule& db, const TKanalTree& node, TChannel& channel) {
    channel = parse_metadata(node);
    // The node's id replaces whatever parsing left. A nonzero id makes save_channel update that
    // row; 0 makes it insert and allocate a new id.
    channel.chnl_id = node.kanal_channel_id;
    return save_channel(db, channel);
}

} // namespace newsvane
