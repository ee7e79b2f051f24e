/*
 * Deletes a tree node and everything below it in one write transaction. A channel's tb_channel row
 * and items go only when no tree row outside the deleted branch still refers to that channel.
 * subtree_of collects the branch breadth first from the full tree list. delete_tree_subtree then
 * works out which channel ids stay in use and deletes row by row, rolling back and rethrowing on
 * an SqlError.
 */
#include "storage/subtree_delete.h"

#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"
#include "storage/tree_store.h"

#include <QHash>
#include <QSet>

namespace newsvane {

namespace {

// Every row below id (hidden ones too), with id itself first.
QList<TKanalTree> subtree_of(const QList<TKanalTree>& all, int id) {
    // Children are keyed by parent id, so each level is found without scanning the whole list
    // again.
    QMultiHash<int, const TKanalTree*> children;
    const TKanalTree* root = nullptr;
    for (const TKanalTree& row : all) {
        children.insert(row.kanal_parent, &row);
        if (row.kanal_id == id)
            root = &row;
    }
    QList<TKanalTree> result;
    // An unknown id yields an empty branch; the caller then commits an empty transaction and
    // returns 0.
    if (!root)
        return result;
    // seen stops a parent loop: with rows 5→7 and 7→5 and id 5, the result is 5 and 7, each once.
    QSet<int> seen{id};
    result.append(*root);
    for (int i = 0; i < result.size(); ++i) {
        for (const TKanalTree* child : children.values(result[i].kanal_id)) {
            if (!seen.contains(child->kanal_id)) {
                seen.insert(child->kanal_id);
                result.append(*child);
            }
        }
    }
    return result;
}

} // namespace

int delete_tree_subtree(QueryModule& db, int id) {
    QList<TKanalTree> all;
    load_tree_list(db, all, TreeRows::all);
    const QList<TKanalTree> doomed = subtree_of(all, id);
    QSet<int> doomed_ids;
    for (const TKanalTree& row : doomed)
        doomed_ids.insert(row.kanal_id);
    QSet<int> kept_channels;
    for (const TKanalTree& row : all) {
        if (!doomed_ids.contains(row.kanal_id))
            kept_channels.insert(row.kanal_channel_id);
    }
    db.begin_write();
    try {
        for (const TKanalTree& row : doomed) {
            const int channel = row.kanal_channel_id;
            // Only positive channel ids are deleted.
            if (channel > 0 && !kept_channels.contains(channel)) {
                delete_channel_items(db, channel);
                delete_channel(db, channel);
            }
            delete_tree_row(db, row.kanal_id);
        }
        db.commit();
    } catch (const SqlError&) {
        db.rollback();
        throw;
    }
    return doomed.size();
}

} // namespace newsvane
