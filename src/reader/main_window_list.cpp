// The item list of the main window: the query of each tree node, sorting,
// the quick filter, the grid layouts and the search.
#include "reader/main_window.h"

#include "feeds/download.h"
#include "integration/log.h"
#include "reader/display_document.h"
#include "reader/item_list_model.h"
#include "reader/manual_update.h"
#include "reader/prompter.h"
#include "reader/tree_view.h"
#include "storage/channel_metadata_fetch.h"
#include "storage/channel_store.h"
#include "storage/item_search.h"
#include "storage/item_store.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>

namespace newsvane {

namespace {

// Colours for the grid layouts: the description text and background in grid_styl_1, and the row
// stripes in grid_styl_2.
const QColor kDescriptionRed(166, 0, 0);
const QColor kCream(255, 251, 240);
const QColor kStripeGreen(214, 248, 218);

// The palette is copied, changed and set back as a whole. AlternateBase only shows once
// alternating row colours are turned on, so both are set together.
void set_stripe_colour(QTableView* grid, const QColor& colour) {
    QPalette palette = grid->palette();
    palette.setColor(QPalette::AlternateBase, colour);
    grid->setPalette(palette);
    grid->setAlternatingRowColors(true);
}

// Only the descending marker maps to Qt's descending order; every other marker shows as ascending
// in the header.
Qt::SortOrder qt_order(SortMarker marker) {
    return marker == SortMarker::descending ? Qt::DescendingOrder : Qt::AscendingOrder;
}

} // namespace

// Gives 0 when no tree node is selected, so callers compare against node ids without a null check.
int MainWindow::selected_node_id() const {
    const QTreeWidgetItem* node = tree_->selected_node();
    return node ? ChannelTree::node_id(node) : 0;
}

// Collects the ids nested under the selected node. A trailing comma is dropped, so "3,7," becomes
// "3,7"; with no selection the result is empty.
QString MainWindow::folder_ids_of_selection() const {
    QString ids;
    if (const QTreeWidgetItem* node = tree_->selected_node())
        tree_->PobierzZagniezdzoneId(node, ids);
    if (ids.endsWith(QLatin1Char(',')))
        ids.chop(1);
    return ids;
}

// With a known channel (chnl_id nonzero) metadata is refreshed only when the title is blank, and
// channel_id is left as is. Otherwise a fetch is made: an id of 0 changes nothing, while a new id
// goes into the row, the stored tree and the caller's channel_id before the manual update.
void MainWindow::fetch_missing_metadata(TKanalTree& row, TChannel& channel, int& channel_id) {
    if (channel.chnl_id != 0) {
        if (!channel.chnl_title.trimmed().isEmpty())
            return;
        refresh_channel_metadata(db_, row, channel);
        manual_update_->uaktualnij_kanal2(row, QString::fromLatin1(kEmptyTitleFile));
        return;
    }
    const int id = fetch_channel_metadata(db_, row);
    if (id == 0)
        return;
    row.kanal_channel_id = id;
    set_tree_channel_id(db_, row);
    channel_id = id;
    manual_update_->uaktualnij_kanal2(row, QString::fromLatin1(kManualUpdateFile));
}

// Marking items read in the list model only schedules a count update in the tree; it does not
// recount at once.
void MainWindow::wire_refresh() {
    connect(items_model_, &ItemListModel::read_marks_changed, tree_,
            &ChannelTree::schedule_count_update);
}

// The top row stays the item it was, unless the list was scrolled to its top:
// there the new items above come into view.
void MainWindow::refresh_in_place() {
    // A refresh that arrives while pobierz_dane_dla_kanalu is loading is dropped, because the load
    // lists the node itself.
    if (loading_node_)
        return;
    tree_->update_counts();
    // With no open list or no rows there is nothing to keep in place, so the selected node is
    // loaded from scratch.
    if (!items_model_->is_open() || items_model_->rowCount() == 0) {
        if (tree_->selected_node())
            pobierz_dane_dla_kanalu();
        return;
    }
    // The scroll position and the top item are read before the refresh. With no visible row, rowAt
    // gives -1 and top_id becomes 0.
    const bool at_top = grid_->verticalScrollBar()->value() == 0;
    const int top_row = grid_->rowAt(0);
    const int top_id = top_row >= 0 ? items_model_->item(top_row).item_id : 0;
    items_model_->refresh();
    // If the old top item is gone (negative row) or the view was at the top, no scroll is made.
    const int row = items_model_->row_of(top_id);
    if (!at_top && row >= 0)
        grid_->scrollTo(items_model_->index(row, kColumnTitle), QAbstractItemView::PositionAtTop);
}

void MainWindow::pobierz_dane_dla_kanalu() {
    // The refresh that follows a channel fetched in this load comes back here;
    // the load itself lists the channel afterwards.
    if (loading_node_)
        return;
    // The rollback resets loading_node_ on every exit, including the early returns and exceptions.
    const QScopedValueRollback<bool> loading(loading_node_, true);
    // The last list action stays hidden unless the hunter node yields a query.
    list_acts_.last()->setVisible(false);
    const QTreeWidgetItem* node = tree_->selected_node();
    if (tree_->topLevelItemCount() == 0 || !node)
        return;
    ItemQueryInput input;
    input.row = tree_->read_row(node);
    TChannel channel;
    reset_channel(channel);
    // The channel is loaded only for rows with a positive kanal_id; otherwise it stays as reset.
    if (input.row.kanal_id > 0)
        load_channel(db_, input.row.kanal_channel_id, channel);
    input.channel_id = channel.chnl_id;
    try {
        // A channel without its metadata is fetched now: its count changes.
        if (input.row.kanal_typ == kKindChannel &&
            (channel.chnl_id == 0 || channel.chnl_title.trimmed().isEmpty())) {
            // The fetch may change input.row.kanal_channel_id and input.channel_id. The new id is
            // written onto the tree node so later reads of the node see it.
            fetch_missing_metadata(input.row, channel, input.channel_id);
            if (input.row.kanal_channel_id != 0)
                tree_->selected_node()->setData(0, kNodeChannelRole, input.row.kanal_channel_id);
            tree_->update_counts();
        }
    } catch (const std::exception& error) {
        // A failed fetch is only logged; the list is still built from what is known.
        qCWarning(lcReader) << "channel metadata not fetched:" << error.what();
    }
    input.folder_ids = parse_id_list(folder_ids_of_selection());
    input.from = date_from_->date();
    input.to = date_to_->date();

    // Without a query nothing is listed or written, but the display pane is still shown for the
    // node.
    const std::optional<ItemQuery> query = base_item_query(input);
    if (query) {
        if (input.row.kanal_id == kTreeHunterId)
            list_acts_.last()->setVisible(true);
        zapisz_tmpdsp(channel, get_item_sql(*query));
    }
    show_node_in_display_pane(input.row.kanal_id);
}

// The model is closed before listing. On an SQL error it is cleared and an empty list returned;
// otherwise the leading items, at most kDisplayDocumentItems, go to the display document.
QList<TItem> MainWindow::get_item_sql(const ItemQuery& query) {
    items_model_->set_open(false);
    try {
        items_model_->list(query, state_.klauzula_sortowania);
    } catch (const SqlError& error) {
        qCDebug(lcReader) << "item list not loaded:" << error.what();
        items_model_->clear();
        return {};
    }
    // The first row becomes current, as an opened list starts there.
    if (items_model_->rowCount() > 0)
        grid_->setCurrentIndex(items_model_->index(0, kColumnTitle));
    return items_model_->leading_items(kDisplayDocumentItems);
}

// Clicking the sorted column again moves to next_sort_marker; any other column starts ascending.
// The new clause is then applied by reloading through kanalTreeClick.
void MainWindow::ustal_sortowanie(int column) {
    const QString field = column_field(column);
    QHeaderView* header = grid_->horizontalHeader();
    if (field.isEmpty()) {
        // The tick column sorts nothing; its title keeps no marker.
        header->setSortIndicator(sort_column_, qt_order(sort_marker_));
        return;
    }
    sort_marker_ = column == sort_column_ ? next_sort_marker(sort_marker_) : SortMarker::ascending;
    sort_column_ = column;
    header->setSortIndicator(sort_column_, qt_order(sort_marker_));
    state_.klauzula_sortowania = sort_clause(field, sort_marker_);
    kanalTreeClick();
}

// Combo index 1 filters on descriptions; every other index filters on titles.
void MainWindow::filtruj() {
    const FilterField field =
        filter_combo_->currentIndex() == 1 ? FilterField::description : FilterField::title;
    items_model_->set_filter(field, filter_edit_->text());
}

// Relies on the columns from kColumnTick to kColumnTitle being contiguous. The header and the
// stored sort state are set to publication date descending, but the sort clause is not touched.
void MainWindow::grid_styl_1() {
    for (int column = kColumnTick; column <= kColumnTitle; ++column)
        grid_->setColumnHidden(column, false);
    grid_->setColumnHidden(kColumnDescription, false);
    grid_->setColumnWidth(kColumnDescription, 150);
    items_model_->set_description_colour(kDescriptionRed);
    items_model_->set_description_background(kCream);
    grid_->setColumnHidden(kColumnPubDate, false);
    grid_->setColumnWidth(kColumnPubDate, 150);
    sort_column_ = kColumnPubDate;
    sort_marker_ = SortMarker::descending;
    grid_->horizontalHeader()->setSortIndicator(kColumnPubDate, Qt::DescendingOrder);
    grid_->setColumnHidden(kColumnDownloaded, true);
    grid_->setColumnHidden(kColumnSource, false);
    set_stripe_colour(grid_, Qt::white);
}

// Only the description column stays visible. An invalid QColor removes the description background
// set by grid_styl_1.
void MainWindow::grid_styl_2() {
    for (int column = 0; column < kItemColumnCount; ++column)
        grid_->setColumnHidden(column, column != kColumnDescription);
    grid_->setColumnWidth(kColumnDescription, 600);
    items_model_->set_description_background(QColor());
    set_stripe_colour(grid_, kStripeGreen);
}

// A search needs non-blank text and at least one ticked box; an unticked box passes an empty
// string for its part. A failed table build is logged, and the search node is still listed.
void MainWindow::szukaj_btnClick() {
    const QString text = search_edit_->text();
    if (text.trimmed().isEmpty() ||
        (!search_title_chk_->isChecked() && !search_body_chk_->isChecked())) {
        prompter_->show_message(this, QStringLiteral("Popraw kryteria wyszukiwania"));
        return;
    }
    const QString title_text = search_title_chk_->isChecked() ? text : QString();
    const QString body_text = search_body_chk_->isChecked() ? text : QString();
    grid_->setFocus();
    try {
        build_search_table(db_, title_text, body_text);
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "search table not built:" << error.what();
    }
    ItemQueryInput input;
    input.row.kanal_id = kTreeSearchId;
    get_item_sql(*base_item_query(input));
    show_channels_page();
    ustaw_na_kanale_wyniki_wyszukiwania();
    grid_->setFocus();
    if (items_model_->rowCount() == 0)
        prompter_->show_message(this, QStringLiteral("Nie znaleziono wiadomości"));
}

// Any key release in either date edit reloads the list. The event is still passed on, so the edit
// handles it as usual.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease && (watched == date_from_ || watched == date_to_))
        pobierz_dane_dla_kanalu();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace newsvane
