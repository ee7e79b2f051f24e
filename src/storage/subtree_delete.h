#pragma once

// Deleting a folder with everything below it, so no row is left whose parent
// is gone.
namespace newsvane {

class QueryModule;

// Deletes the node with its whole subtree: the tree rows, and for each
// channel its tb_channel row and items, unless another remaining tree row
// still points at that channel row. Returns the number of tree rows deleted.
// Throws SqlError when the tree cannot be read.
int delete_tree_subtree(QueryModule& db, int id);

} // namespace newsvane
