// The wizard's two trees: the catalog with its check boxes and description
// pane, and the folder tree of the last page with "Dodaj katalog".
#include "integration/folders.h"
#include "integration/log.h"
#include "storage/channel_store.h"
#include "storage/sql_error.h"
#include "wizard/channel_wizard.h"

#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QSet>
#include <QTreeWidget>

namespace newsvane {

namespace {

// Icon index that marks a catalog channel flagged as new. It is also the last index load_icons
// reads, so icons_ holds entries 0 through 7, and fill_catalog_tree finds new entries by this
// value under kIconRole.
constexpr int kNewEntryIcon = 7;
// Each item keeps its row's kanal_id under kIdRole and its normal icon index under kIconRole; the
// handlers below read these back instead of matching item text.
constexpr int kIdRole = Qt::UserRole;
constexpr int kIconRole = Qt::UserRole + 1;

const QString kPickHint = QStringLiteral("Aby wybrać proponowany kanał, zaznacz go w drzewku.");

struct IconPair {
    int normal;
    int selected;
};

// Icons of one row; in_user_section: row 1 and its following siblings up to a
// fixed node 2, 3 or 4.
IconPair icons_of(const TKanalTree& row, bool in_user_section) {
    // Example: a user folder gets 4, shown as 5 when selected; a user channel gets 6 in both
    // modes.
    if (in_user_section)
        return row.kanal_typ == kKindChannel ? IconPair{6, 6} : IconPair{4, 5};
    if (row.kanal_typ != kKindChannel)
        return {0, 1};
    if (row.kanal_nowykanal == 1)
        return {kNewEntryIcon, kNewEntryIcon};
    return {3, 3};
}

// Builds a tree from rows level by level from the top (parent -1), children in
// list order. with_ticks gives channels an unticked box.
class TreeFiller {
  public:
    // Groups the rows by kanal_parent, each group in list order; rows whose parent chain never
    // reaches -1 are never placed.
    TreeFiller(QTreeWidget* tree, const QList<TKanalTree>& rows, bool with_ticks,
               std::function<QIcon(int, int)> icon)
        : tree_(tree), with_ticks_(with_ticks), icon_(std::move(icon)) {
        for (const TKanalTree& row : rows)
            children_[row.kanal_parent].append(row);
    }

    void fill() {
        tree_->clear();
        add_level(-1, nullptr);
    }

  private:
    // Depth first: each row's item is added and its whole subtree built before the next sibling.
    // in_user_section is local to one call, so it covers only the siblings from kTreeRootId on at
    // this level and starts false again for every row's children.
    void add_level(int parent_id, QTreeWidgetItem* parent) {
        bool in_user_section = false;
        for (const TKanalTree& row : children_.value(parent_id)) {
            // placed_ stops a repeated kanal_id or a parent loop from recursing without end; the
            // first occurrence wins.
            if (placed_.contains(row.kanal_id))
                continue; // a cycle in the rows
            placed_.insert(row.kanal_id);
            // A sibling in the kTreeBookmarksId..kTreeStartId range ends the user section begun at
            // kTreeRootId.
            if (row.kanal_id == kTreeRootId)
                in_user_section = true;
            else if (row.kanal_id >= kTreeBookmarksId && row.kanal_id <= kTreeStartId)
                in_user_section = false;
            QTreeWidgetItem* item = add_item(row, parent, in_user_section);
            add_level(row.kanal_id, item);
        }
    }

    QTreeWidgetItem* add_item(const TKanalTree& row, QTreeWidgetItem* parent,
                              bool in_user_section) {
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, row.kanal_nazwa);
        item->setData(0, kIdRole, row.kanal_id);
        const IconPair icons = icons_of(row, in_user_section);
        item->setData(0, kIconRole, icons.normal);
        item->setIcon(0, icon_(icons.normal, icons.selected));
        // ItemIsUserCheckable is left out, so the view never toggles a box on click;
        // katalog_treeItemPressed does the toggling itself.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Only catalog channels outside the user section get a box, so only they carry
        // CheckStateRole data, which is the test the counting and press handlers use.
        if (with_ticks_ && row.kanal_typ == kKindChannel && !in_user_section)
            item->setCheckState(0, Qt::Unchecked);
        return item;
    }

    QTreeWidget* tree_;
    bool with_ticks_;
    std::function<QIcon(int, int)> icon_;
    QHash<int, QList<TKanalTree>> children_;
    QSet<int> placed_;
};

const TKanalTree* find_row(const QList<TKanalTree>& rows, int id) {
    for (const TKanalTree& row : rows)
        if (row.kanal_id == id)
            return &row;
    return nullptr;
}

void expand_with_ancestors(QTreeWidgetItem* item) {
    for (; item != nullptr; item = item->parent())
        item->setExpanded(true);
}

} // namespace

// Reads 0.ico to 7.ico in order; a missing or unreadable file is logged and leaves a null QIcon,
// so each position in icons_ still equals its icon index.
void ChannelWizard::load_icons() {
    const QDir folder(program_file(QStringLiteral("img/icons/tree")));
    icons_.clear();
    for (int n = 0; n <= kNewEntryIcon; ++n) {
        const QString path = folder.filePath(QString::number(n) + QStringLiteral(".ico"));
        QPixmap pixmap;
        if (!pixmap.load(path))
            qCDebug(lcReader) << "tree icon missing:" << path;
        icons_.append(pixmap.isNull() ? QIcon() : QIcon(pixmap));
    }
}

// Builds one icon from two indices: every available size of the normal icon goes to the Normal
// mode, and every size of the selected icon to the Selected mode. An out-of-range or null normal
// icon gives an empty icon; a missing selected icon leaves only the Normal pixmaps.
QIcon ChannelWizard::node_icon(int normal, int selected) const {
    if (normal >= icons_.size() || icons_.at(normal).isNull())
        return {};
    QIcon icon;
    for (const QSize& size : icons_.at(normal).availableSizes())
        icon.addPixmap(icons_.at(normal).pixmap(size), QIcon::Normal);
    if (selected < icons_.size() && !icons_.at(selected).isNull())
        for (const QSize& size : icons_.at(selected).availableSizes())
            icon.addPixmap(icons_.at(selected).pixmap(size), QIcon::Selected);
    return icon;
}

void ChannelWizard::fill_catalog_tree() {
    catalog_rows_.clear();
    // A failed read is only logged; the rows stay empty and the tree is filled empty.
    try {
        load_tree_list(db_, catalog_rows_, TreeRows::catalog);
    } catch (const SqlError& error) {
        qCDebug(lcReader) << "catalog rows not read:" << error.what();
    }
    TreeFiller(katalog_tree_, catalog_rows_, true, [this](int normal, int selected) {
        return node_icon(normal, selected);
    }).fill();

    QTreeWidgetItem* first_new = nullptr;
    bool start_expanded = false;
    // One pre-order pass after filling. Only the first item with id kTreeStartId is expanded, not
    // its ancestors. Every new entry is opened together with its ancestors, and the first new
    // entry met becomes current.
    for (QTreeWidgetItemIterator it(katalog_tree_); *it != nullptr; ++it) {
        QTreeWidgetItem* item = *it;
        if (!start_expanded && item->data(0, kIdRole).toInt() == kTreeStartId) {
            item->setExpanded(true);
            start_expanded = true;
        }
        if (item->data(0, kIconRole).toInt() == kNewEntryIcon) {
            expand_with_ancestors(item);
            if (first_new == nullptr)
                first_new = item;
        }
    }
    katalog_tree_->setFocus();
    if (first_new != nullptr)
        katalog_tree_->setCurrentItem(first_new);
}

void ChannelWizard::fill_folder_tree() {
    folder_rows_.clear();
    try {
        load_tree_list(db_, folder_rows_, TreeRows::catalog_root_and_user);
    } catch (const SqlError& error) {
        qCDebug(lcReader) << "folder rows not read:" << error.what();
    }
    TreeFiller(grupy_tree_, folder_rows_, false, [this](int normal, int selected) {
        return node_icon(normal, selected);
    }).fill();
}

int ChannelWizard::liczba_zaznaczonych_nodow() const {
    int count = 0;
    for (QTreeWidgetItemIterator it(katalog_tree_); *it != nullptr; ++it)
        if ((*it)->data(0, Qt::CheckStateRole).isValid() && (*it)->checkState(0) == Qt::Checked)
            ++count;
    return count;
}

// Acts only on rows that have a box and whose row in catalog_rows_ is a channel, then refreshes
// the description pane from the tree's current item.
void ChannelWizard::katalog_treeItemPressed(QTreeWidgetItem* item) {
    if (item == nullptr || !item->data(0, Qt::CheckStateRole).isValid())
        return;
    const TKanalTree* row = find_row(catalog_rows_, item->data(0, kIdRole).toInt());
    if (row == nullptr || row->kanal_typ != kKindChannel)
        return;
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    pobierz_dane_dla_kanalu_newsvane();
}

// The row is read again from the database by the current item's kanal_id. A folder shows its name
// and the pick hint, a channel shows its name and description, and anything else, or no current
// item, clears both labels.
void ChannelWizard::pobierz_dane_dla_kanalu_newsvane() {
    katalog_tree_->setFocus();
    QTreeWidgetItem* item = katalog_tree_->currentItem();
    TKanalTree row;
    row.kanal_typ = 0;
    if (item != nullptr)
        load_tree_row(db_, item->data(0, kIdRole).toInt(), row);
    if (item != nullptr && row.kanal_typ == kKindFolder) {
        opis_title_lbl_->setText(row.kanal_nazwa);
        opis_text_lbl_->setText(kPickHint);
    } else if (item != nullptr && row.kanal_typ == kKindChannel) {
        TChannel channel;
        load_channel(db_, row.kanal_channel_id, channel);
        opis_title_lbl_->setText(row.kanal_nazwa);
        // A description that is empty or only whitespace is replaced by "Kanał - " and the channel
        // title.
        opis_text_lbl_->setText(channel.chnl_description.trimmed().isEmpty()
                                    ? QStringLiteral("Kanał - ") + channel.chnl_title
                                    : channel.chnl_description);
    } else {
        opis_title_lbl_->clear();
        opis_text_lbl_->clear();
    }
}

// Only user rows qualify, meaning kTreeRootId itself or an id above kLastCatalogId, and only of
// the two folder kinds; anything else gets a message and no dialog.
void ChannelWizard::dodaj_katalog_btnClick() {
    QTreeWidgetItem* item = grupy_tree_->currentItem();
    if (item == nullptr) {
        message(QStringLiteral("Zaznacz jakąś gałąź w drzewku"));
        return;
    }
    TKanalTree row;
    load_tree_row(db_, item->data(0, kIdRole).toInt(), row);
    const bool user_row = row.kanal_id == kTreeRootId || row.kanal_id > kLastCatalogId;
    const bool folder = row.kanal_typ == kKindFolder || row.kanal_typ == kKindFolderOfFolders;
    if (!user_row || !folder) {
        message(QStringLiteral("Dla katalogu tego typu nie można założyć podkatalogu"));
        return;
    }
    TActParentText place;
    if (QTreeWidgetItem* parent = item->parent()) {
        place.parent_text = parent->text(0);
        place.parent_id = parent->data(0, kIdRole).toInt();
    }
    place.selected_text = item->text(0);
    place.selected_id = row.kanal_id;
    const std::optional<TKanalTree> made = run_folder_dialog(place);
    if (!made)
        return;
    // Refilling deletes the old items, item included, so the new folder is found again by its
    // name.
    fill_folder_tree();
    select_folder_named(made->kanal_nazwa);
}

// Picks the first item in pre-order whose text equals name ignoring case; with two folders of that
// name the earlier one wins.
void ChannelWizard::select_folder_named(const QString& name) {
    for (QTreeWidgetItemIterator it(grupy_tree_); *it != nullptr; ++it) {
        if ((*it)->text(0).compare(name, Qt::CaseInsensitive) == 0) {
            grupy_tree_->setCurrentItem(*it);
            expand_with_ancestors(*it);
            return;
        }
    }
}

} // namespace newsvane
