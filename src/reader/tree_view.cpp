/*
 * Builds and runs the main window's channel tree. dsp_tree reads the visible tree rows into the
 * shared state list, and ListToTree turns them into nodes, each storing its id, icon indices,
 * channel id and user flag in item data roles. update_counts then writes unread counts and
 * download failures into further roles, which the delegate and the node icon show. Drags start
 * only from user nodes, drops are accepted only from this tree, and the drop itself is left to a
 * node_dropped handler.
 */
#include "reader/tree_view.h"

#include "integration/log.h"
#include "reader/main_state.h"
#include "storage/channel_health.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace newsvane {

namespace {

struct NodeImages {
    int image;
    int selected;
};

// Picks indices into the icon list: user mode has its own pair for folders and channels, and in
// catalog mode the hunter node has its own image before the channel and folder pairs.
NodeImages images_for(const TKanalTree& row, IconMode mode) {
    const bool channel = row.kanal_typ == kKindChannel;
    if (mode == IconMode::user)
        return channel ? NodeImages{6, 6} : NodeImages{4, 5};
    if (row.kanal_id == kTreeHunterId)
        return {8, 8};
    return channel ? NodeImages{3, 3} : NodeImages{0, 1};
}

bool is_folder_kind(int kind) {
    return kind == kKindFixed || kind == kKindFolder || kind == kKindFolderOfFolders;
}

constexpr int kCountGap = 4; // pixels between the name and its count

QString count_label(int count) {
    return QStringLiteral("(%1)").arg(count);
}

QFont count_font(QFont font, int count) {
    font.setBold(count > 0);
    return font;
}

// Draws a node's unread count after its name, in bold when above 0; the
// node's text stays the name alone.
class UnreadCountDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The default paint draws the icon and the name; the count is drawn after them in the text
        // area.
        QStyledItemDelegate::paint(painter, option, index);
        const QVariant count = index.data(kNodeUnreadRole);
        if (!count.isValid())
            return;
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget);
        // The count starts after the focus margin, the name's width and a 4 px gap: a text left of
        // 40, a margin of 2 and a name 60 wide give 106.
        const int left =
            text.left() + margin + item.fontMetrics.horizontalAdvance(item.text) + kCountGap;
        const QRect place(left, text.top(), text.right() - left, text.height());
        if (place.width() <= 0)
            return;
        const bool selected = item.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(count_font(item.font, count.toInt()));
        painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(place, Qt::AlignLeft | Qt::AlignVCenter, count_label(count.toInt()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QVariant count = index.data(kNodeUnreadRole);
        if (count.isValid()) {
            const QFontMetrics metrics(count_font(option.font, count.toInt()));
            // Widens the hint by the gap and the label in the font it is drawn in, bold when above
            // 0, so the column can make room for it.
            size.rwidth() += kCountGap + metrics.horizontalAdvance(count_label(count.toInt()));
        }
        return size;
    }
};

} // namespace

QString ascii_lower(const QString& text) {
    QString folded = text;
    // Only A-Z are folded: "NEWS" becomes "news", but "Ł" stays upper case, so a caption with such
    // letters in capitals matches none of the lower-case names.
    for (QChar& c : folded) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

ChannelTree::ChannelTree(QueryModule& db, MainState& state, QWidget* parent)
    : QTreeWidget(parent), db_(db), state_(state) {
    // Single row selection, no editing, moves inside the tree and a custom context menu left to
    // the window; the delegate is owned by the tree.
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setIndentation(19);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setItemDelegate(new UnreadCountDelegate(this));
}

void ChannelTree::dsp_tree() {
    clear();
    // clear() deletes every node, so the remembered dragged node must go with them.
    state_.wezel_przeciagany = nullptr;
    state_.lista_drzewa.clear();
    try {
        load_tree_list(db_, state_.lista_drzewa, TreeRows::visible);
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "tree not readable:" << error.what();
        // A failed read leaves an empty list, and so an empty tree, rather than the rows read so
        // far.
        state_.lista_drzewa.clear();
    }
    ListToTree(-1, IconMode::catalog, nullptr);
    update_counts();
}

void ChannelTree::update_counts() {
    // Clearing the flag first makes any scheduled update that has not run yet do nothing.
    count_update_due_ = false;
    QHash<int, int> unread;
    QHash<int, DownloadOutcome> failed;
    try {
        unread = count_unread_by_channel(db_);
    } catch (const SqlError& error) {
        // Each failed query is logged and counts as empty, so no counts or no failures are shown.
        qCWarning(lcReader) << "unread counts not read:" << error.what();
    }
    try {
        failed = load_failed_downloads(db_);
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "download failures not read:" << error.what();
    }
    for (int i = 0; i < topLevelItemCount(); ++i)
        show_counts(topLevelItem(i), unread);
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const QVariant channel = (*it)->data(0, kNodeChannelRole);
        // Nodes without a channel, and channels not in the failure list, get an empty failure,
        // which restores their own icon.
        show_health(*it, channel.isValid() && failed.contains(channel.toInt())
                             ? download_outcome_text(failed.value(channel.toInt()))
                             : QString());
    }
}

void ChannelTree::schedule_count_update() {
    if (count_update_due_)
        return;
    count_update_due_ = true;
    // A zero-length single shot runs after the events already queued: fifty read marks in a row
    // set the flag once and cause one update.
    QTimer::singleShot(0, this, [this] {
        if (count_update_due_)
            update_counts();
    });
}

// A channel counts its unread items, a folder the sum of its nodes. The
// user's own nodes show every count; the others only one above 0.
int ChannelTree::show_counts(QTreeWidgetItem* node, const QHash<int, int>& unread) {
    const QVariant channel = node->data(0, kNodeChannelRole);
    int count = channel.isValid() ? unread.value(channel.toInt()) : 0;
    for (int i = 0; i < node->childCount(); ++i)
        count += show_counts(node->child(i), unread);
    // A node with neither a channel nor children shows no count, not even 0.
    const bool counted = channel.isValid() || node->childCount() > 0;
    // Example: a catalog folder over channels with 3 and 0 unread shows (3), its first channel (3)
    // and its second nothing; in the user's tree the second shows (0).
    const bool shown = counted && (count > 0 || node->data(0, kNodeUserRole).toBool());
    const QVariant value = shown ? QVariant(count) : QVariant();
    if (node->data(0, kNodeUnreadRole) != value)
        node->setData(0, kNodeUnreadRole, value);
    return count;
}

// A channel whose last download failed shows the warning icon and the reason
// as its tooltip; once a download succeeds it gets its own icon back.
void ChannelTree::show_health(QTreeWidgetItem* node, const QString& failure) {
    // Unchanged failure text returns early; an empty string means no failure.
    if (node->data(0, kNodeFailureRole).toString() == failure)
        return;
    node->setData(0, kNodeFailureRole, failure.isEmpty() ? QVariant() : QVariant(failure));
    node->setToolTip(0, failure);
    if (failure.isEmpty())
        set_node_icon(node, node->data(0, kNodeImageRole).toInt(),
                      node->data(0, kNodeSelectedRole).toInt());
    else
        node->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

void ChannelTree::ListToTree(int parent_id, IconMode tryb_ikon, QTreeWidgetItem* parent) {
    // The mode set by a row stays in force for the rows after it at this level.
    for (const TKanalTree& row : std::as_const(state_.lista_drzewa)) {
        if (row.kanal_parent != parent_id)
            continue;
        // The root row switches to user icons, and rows with ids from kTreeBookmarksId to
        // kTreeHunterId switch back to catalog icons; the mode then holds for later siblings and
        // is passed down to the children.
        if (row.kanal_id == kTreeRootId)
            tryb_ikon = IconMode::user;
        else if (row.kanal_id >= kTreeBookmarksId && row.kanal_id <= kTreeHunterId)
            tryb_ikon = IconMode::catalog;
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        node->setText(0, row.kanal_nazwa);
        node->setData(0, kNodeIdRole, row.kanal_id);
        node->setData(0, kNodeUserRole, tryb_ikon == IconMode::user);
        if (row.kanal_typ == kKindChannel)
            node->setData(0, kNodeChannelRole, row.kanal_channel_id);
        const NodeImages images = images_for(row, tryb_ikon);
        set_node_icon(node, images.image, images.selected);
        ListToTree(row.kanal_id, tryb_ikon, node);
    }
}

void ChannelTree::set_node_icon(QTreeWidgetItem* node, int image, int selected) {
    node->setData(0, kNodeImageRole, image);
    node->setData(0, kNodeSelectedRole, selected);
    QIcon icon;
    const QIcon normal = icon_at(icons_, image);
    const QIcon chosen = icon_at(icons_, selected);
    // Every size of the normal image fills the Normal mode and every size of the selected image
    // the Selected mode, so the icon changes with the selection.
    for (const QSize& size : normal.availableSizes())
        icon.addPixmap(normal.pixmap(size), QIcon::Normal);
    for (const QSize& size : chosen.availableSizes())
        icon.addPixmap(chosen.pixmap(size), QIcon::Selected);
    node->setIcon(0, icon);
}

void ChannelTree::ExpandTree() {
    static const QStringList expanded = {
        QStringLiteral("reklama"), QStringLiteral("kanały użytkownika"), QStringLiteral("news")};
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        QTreeWidgetItem* node = *it;
        // The start node opens one level; a node whose folded caption is one of the three names
        // opens with everything below it.
        if (node_id(node) == kTreeStartId)
            node->setExpanded(true);
        if (expanded.contains(ascii_lower(node->text(0))))
            expandRecursively(indexFromItem(node));
    }
}

int ChannelTree::node_id(const QTreeWidgetItem* node) {
    return node ? node->data(0, kNodeIdRole).toInt() : 0;
}

QTreeWidgetItem* ChannelTree::find_by_id(int id) const {
    // The iterator needs a non-const tree; the walk is in pre-order, parents before children, so
    // the first match is the one shown highest.
    for (QTreeWidgetItemIterator it(const_cast<ChannelTree*>(this)); *it; ++it) {
        if (node_id(*it) == id)
            return *it;
    }
    return nullptr;
}

QTreeWidgetItem* ChannelTree::find_by_caption(const QString& caption) const {
    const QString wanted = ascii_lower(caption);
    for (QTreeWidgetItemIterator it(const_cast<ChannelTree*>(this)); *it; ++it) {
        if (ascii_lower((*it)->text(0)) == wanted)
            return *it;
    }
    return nullptr;
}

bool ChannelTree::select_by_id(int id, bool expand_all) {
    QTreeWidgetItem* node = find_by_id(id);
    if (!node)
        return false;
    setCurrentItem(node);
    if (expand_all)
        expandRecursively(indexFromItem(node));
    return true;
}

QTreeWidgetItem* ChannelTree::selected_node() const {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

TKanalTree ChannelTree::read_row(const QTreeWidgetItem* node) const {
    TKanalTree row;
    if (node)
        load_tree_row(db_, node_id(node), row);
    return row;
}

void ChannelTree::PobierzZagniezdzoneId(const QTreeWidgetItem* node, QString& ids) const {
    const TKanalTree row = read_row(node);
    // Recursion stops at any node that is not a folder kind. Example: folder 12 with subfolder 15
    // and a channel appends "12,15,", comma included at the end.
    if (!is_folder_kind(row.kanal_typ))
        return;
    ids += QString::number(row.kanal_id) + QLatin1Char(',');
    for (int i = 0; i < node->childCount(); ++i)
        PobierzZagniezdzoneId(node->child(i), ids);
}

bool ChannelTree::is_in_subtree(const QTreeWidgetItem* node, const QTreeWidgetItem* dropped) {
    for (const QTreeWidgetItem* n = dropped; n; n = n->parent()) {
        if (n == node)
            return true;
    }
    return false;
}

void ChannelTree::mousePressEvent(QMouseEvent* event) {
    // The node under the press, null on empty space, is remembered before the base class can start
    // a drag from it.
    state_.wezel_przeciagany = itemAt(event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
}

void ChannelTree::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    // Only a left-button release loads the node, while a key release does so for every key.
    if (event->button() == Qt::LeftButton)
        emit node_activated();
}

void ChannelTree::keyReleaseEvent(QKeyEvent* event) {
    QTreeWidget::keyReleaseEvent(event);
    emit node_activated();
}

bool ChannelTree::may_drag(const QTreeWidgetItem* node) const {
    if (!node)
        return false;
    const int parent = read_row(node).kanal_parent;
    // The row's parent id, read from the store, decides; the node's own id does not.
    return parent == kTreeRootId || parent > kLastCatalogId;
}

void ChannelTree::startDrag(Qt::DropActions actions) {
    if (may_drag(state_.wezel_przeciagany))
        QTreeWidget::startDrag(actions);
}

bool ChannelTree::from_this_tree(const QDropEvent* event) const {
    return event->source() == this;
}

void ChannelTree::dragEnterEvent(QDragEnterEvent* event) {
    if (from_this_tree(event))
        QTreeWidget::dragEnterEvent(event);
    else
        event->ignore();
}

void ChannelTree::dragMoveEvent(QDragMoveEvent* event) {
    if (from_this_tree(event))
        QTreeWidget::dragMoveEvent(event);
    else
        event->ignore();
}

void ChannelTree::dropEvent(QDropEvent* event) {
    if (!from_this_tree(event)) {
        event->ignore();
        return;
    }
    // The move is done by the handler; the drag must not remove the source.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // The target is the node under the drop point, null over empty space; the handler checks
    // cycles and folder kinds.
    emit node_dropped(itemAt(event->position().toPoint()));
}

} // namespace newsvane
