#pragma once

// Deleting a folder with everything below it, so no row is left whose parent
// is gone.
namespace newsvane {

class TGlAdoDs_mod;

// Deletes the node with its whole subtree: the tree rows, and for each
// channel its tb_channel row and items, unless another remaining tree row
// still points at that channel row. Returns the number of tree rows deleted.
// Throws SqlError when the tree cannot be read.
int delete_tree_subtree(TGlAdoDs_mod& db, int id);

} // namespace newsvane
