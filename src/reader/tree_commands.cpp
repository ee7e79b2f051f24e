/*
 * Carries out the tree's add-folder, properties, delete and clear commands and the drop of a
 * dragged node. Each reads the selected node's stored row anew, checks its kind and its id against
 * the catalog range, asks the user through the window's prompter, changes the store, and then
 * brings the tree up to date, either by rebuilding it or by editing the node in place. The dragged
 * node lives in the window state; deleting a node clears it when it lies in the deleted subtree.
 */
#include "reader/tree_commands.h"

#include "integration/log.h"
#include "reader/channel_properties_dialog.h"
#include "reader/main_window.h"
#include "reader/new_folder_dialog.h"
#include "reader/prompter.h"
#include "reader/tree_view.h"
#include "reader/yes_no_dialog.h"
#include "storage/act_parent_text.h"
#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"
#include "storage/subtree_delete.h"

#include <QTimer>

namespace newsvane {

namespace {

// True for the tree root and for every id above the catalog's last one.
bool is_user_or_root(int id) {
    return id == kTreeRootId || id > kLastCatalogId;
}

bool takes_subfolders(const TKanalTree& row) {
    return is_user_or_root(row.kanal_id) &&
           (row.kanal_typ == kKindFolder || row.kanal_typ == kKindFolderOfFolders);
}

// Captions and ids of the node and its parent for the new-folder dialog; a top-level node leaves
// the parent fields at their defaults.
TActParentText act_parent_of(const QTreeWidgetItem* node) {
    TActParentText record;
    if (const QTreeWidgetItem* parent = node->parent()) {
        record.parent_text = parent->text(0);
        record.parent_id = ChannelTree::node_id(parent);
    }
    record.selected_text = node->text(0);
    record.selected_id = ChannelTree::node_id(node);
    return record;
}

} // namespace

TreeCommands::TreeCommands(MainWindow& window) : window_(window) {}

void TreeCommands::dodaj_katalog() {
    ChannelTree* tree = window_.tree();
    QTreeWidgetItem* node = tree->selected_node();
    if (!node) {
        window_.prompter().show_message(&window_, QStringLiteral("Zaznacz jakąś gałąź w drzewku"));
        return;
    }
    const TKanalTree row = tree->read_row(node);
    const TActParentText record = act_parent_of(node);
    if (!takes_subfolders(row)) {
        window_.prompter().show_message(
            &window_, QStringLiteral("Dla katalogu tego typu nie można założyć podkatalogu"));
        return;
    }
    NewFolderDialog dialog(window_.db(), window_.prompter(), &window_);
    dialog.set_actparent(record);
    if (window_.prompter().run_dialog(dialog) != QDialog::Accepted)
        return;
    TKanalTree created;
    dialog.get_tmpkanaltree(created);
    // The rebuild destroys every node, the selected one included, so the new folder is looked up
    // by its caption: the first node in tree order whose A-Z folded caption matches is selected
    // and expanded.
    window_.dsp_tree();
    window_.ExpandTree();
    if (QTreeWidgetItem* folder = tree->find_by_caption(created.kanal_nazwa)) {
        tree->setCurrentItem(folder);
        tree->expandRecursively(tree->indexFromItem(folder));
    }
}

void TreeCommands::wlasciwosci() {
    ChannelTree* tree = window_.tree();
    QTreeWidgetItem* node = tree->selected_node();
    if (!node)
        return;
    ChannelPropertiesDialog dialog(window_.db(), window_.prompter(), &window_);
    dialog.set_row(tree->read_row(node));
    if (window_.prompter().run_dialog(dialog) != QDialog::Accepted)
        return;
    const TKanalTree edited = dialog.row();
    // Only the cache and the node's caption change; the tree is not rebuilt, so the selection and
    // the expansion stay.
    window_.db().update_cached_channel(edited);
    node->setText(0, edited.kanal_nazwa);
}

void TreeCommands::usun() {
    QTreeWidgetItem* node = window_.tree()->selected_node();
    if (!node)
        return;
    YesNoDialog question(&window_);
    question.set_question(QStringLiteral("Usuwanie kanału"),
                          QStringLiteral("Czy na pewno chcesz usunąć kanał"));
    if (window_.prompter().run_dialog(question) != QDialog::Accepted)
        return;
    usun_wezel(node);
}

void TreeCommands::usun_wezel(QTreeWidgetItem* node) {
    QueryModule& db = window_.db();
    const TKanalTree row = window_.tree()->read_row(node);
    if (row.kanal_typ == kKindFixed || row.kanal_typ == kKindFolderOfFolders) {
        window_.prompter().show_message(&window_,
                                        QStringLiteral("Tego katalogu nie możesz usunąć"));
        return;
    }
    if (row.kanal_id <= 0)
        return;
    if (row.kanal_id <= kLastCatalogId) {
        // A catalog category or channel is only hidden; its items stay.
        if (row.kanal_typ != kKindFolder && row.kanal_typ != kKindChannel)
            return;
        hide_tree_row(db, row.kanal_id);
    } else if (row.kanal_typ == kKindChannel) {
        delete_channel_items(db, row.kanal_channel_id);
        delete_tree_row(db, row.kanal_id);
        delete_channel(db, row.kanal_channel_id);
    } else {
        // A user folder goes with everything below it, so no row loses its parent.
        try {
            delete_tree_subtree(db, row.kanal_id);
        } catch (const SqlError& error) {
            qCWarning(lcReader) << "folder not deleted:" << error.what();
            return;
        }
    }
    // The remembered dragged node would dangle once its subtree is deleted.
    if (ChannelTree::is_in_subtree(node, window_.state().wezel_przeciagany))
        window_.state().wezel_przeciagany = nullptr;
    // Deleting the item takes it and its children out of the tree without a rebuild.
    delete node;
    window_.kanalTreeClick();
}

void TreeCommands::wyczysc() {
    QTreeWidgetItem* node = window_.tree()->selected_node();
    if (!node)
        return;
    if (!window_.prompter().ask_yes_no(&window_, QStringLiteral("Czyszczenie kanału"),
                                       QStringLiteral("Czy na pewno chcesz wyczyścić kanał?")))
        return;
    const TKanalTree row = window_.tree()->read_row(node);
    delete_channel_items(window_.db(), row.kanal_channel_id);
    // The reload waits clear_pause_ms_ (3000 by default); with the window as context, the call is
    // dropped if the window is destroyed first.
    QTimer::singleShot(clear_pause_ms_, &window_, [this] { window_.kanalTreeClick(); });
}

void TreeCommands::kanalTreeDragDrop(QTreeWidgetItem* target) {
    QTreeWidgetItem* dragged = window_.state().wezel_przeciagany;
    if (!target || !dragged)
        return;
    // A drop onto the node itself or below it would make the stored tree cyclic.
    if (ChannelTree::is_in_subtree(dragged, target))
        return;
    const TKanalTree source = window_.tree()->read_row(dragged);
    const TKanalTree destination = window_.tree()->read_row(target);
    // Only a folder-type node that is the root or lies above the catalog range accepts the node; a
    // source row with id 0 is not moved.
    if (!takes_subfolders(destination) || source.kanal_id == 0)
        return;
    QTreeWidgetItem* old_parent = dragged->parent();
    // The item is detached by hand from its parent or from the top level and re-added under
    // target; the store is updated afterwards.
    QTreeWidgetItem* moved =
        old_parent ? old_parent->takeChild(old_parent->indexOfChild(dragged))
                   : window_.tree()->takeTopLevelItem(window_.tree()->indexOfTopLevelItem(dragged));
    target->addChild(moved);
    move_tree_row(window_.db(), source.kanal_id, destination.kanal_id);
}

} // namespace newsvane
