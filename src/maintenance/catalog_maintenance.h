// CatalogMaintenance (formerly Thttp_data_mod)
#pragma once

#include "storage/tree_store.h"

// vanechan's own module: the maintenance run that gives catalog channels
// their tb_channel rows.
namespace newsvane {

class QueryModule;

// What fetch_catalog_metadata gives for a feed without a title.
inline constexpr int kUntitledFeed = -666;

class CatalogMaintenance {
  public:
    explicit CatalogMaintenance(QueryModule& db) : db_(db) {}

    // The network test (telling the reader), then the catalog channels.
    // Throws SqlError when the channel list cannot be read.
    void run_maintenance();

    // Gives every catalog channel without a metadata row one made from its
    // feed; a node that fails is left for the next run. Throws SqlError when
    // the list cannot be read.
    void refresh_catalog_channels();

    // Downloads the node's feed and stores its channel data: the new chnl_id,
    // kUntitledFeed for a feed without a title (nothing stored), 0 when the
    // feed could not be downloaded or stored.
    int fetch_catalog_metadata(const TKanalTree& node);

    // True when the last refresh met nodes and the database refused every
    // one of them.
    bool every_write_failed() const { return every_write_failed_; }

  private:
    void refresh_node(int tree_id);

    QueryModule& db_;
    bool every_write_failed_ = false;
};

} // namespace newsvane
