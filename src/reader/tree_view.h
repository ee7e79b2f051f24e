#pragma once

#include "reader/icons.h"
#include "storage/tree_store.h"

#include <QHash>
#include <QList>
#include <QTreeWidget>

namespace newsvane {

struct MainState;
class QueryModule;

// Item data roles of a tree node.
inline constexpr int kNodeIdRole = Qt::UserRole;           // kanal_id
inline constexpr int kNodeImageRole = Qt::UserRole + 1;    // image index
inline constexpr int kNodeSelectedRole = Qt::UserRole + 2; // selected image index
inline constexpr int kNodeUnreadRole = Qt::UserRole + 3;   // unread items; none: no count shown
inline constexpr int kNodeFailureRole = Qt::UserRole + 4;  // the last download's failure, if any
inline constexpr int kNodeChannelRole = Qt::UserRole + 5;  // a channel's kanal_channel_id
inline constexpr int kNodeUserRole = Qt::UserRole + 6;     // a node of the user's own tree

// The icons a node gets: the catalog's or the user's folders and channels.
enum class IconMode { catalog, user };

// Folds A-Z only, as the tree's caption comparisons do.
QString ascii_lower(const QString& text);

// The channel tree of the main window: nodes built from the tb_kanaltree rows,
// each carrying its kanal_id, and the drag and drop of nodes inside the tree.
class ChannelTree : public QTreeWidget {
    Q_OBJECT
  public:
    ChannelTree(QueryModule& db, MainState& state, QWidget* parent = nullptr);

    void set_icons(const ImageList& icons) { icons_ = icons; }

    // Rebuilds the whole tree from the visible rows of the store, counts and
    // download failures included.
    void dsp_tree();
    // Reads the unread counts (one grouped query) and the channels whose last
    // download failed, and shows them on the nodes as they stand: the nodes,
    // the selection and the scroll position stay.
    void update_counts();
    // update_counts once control returns to the event loop; many calls in a
    // row (a read mark per row) cost one update.
    void schedule_count_update();
    // Adds the rows under parent_id below parent (top level when null).
    void ListToTree(int parent_id, IconMode tryb_ikon, QTreeWidgetItem* parent);
    // Expands the start node one level and the named folders fully.
    void ExpandTree();

    static int node_id(const QTreeWidgetItem* node);
    // The first node in tree order with that id / caption (A-Z case folded).
    QTreeWidgetItem* find_by_id(int id) const;
    QTreeWidgetItem* find_by_caption(const QString& caption) const;
    // Selects the first node with that id; false when there is none.
    bool select_by_id(int id, bool expand_all);
    QTreeWidgetItem* selected_node() const;

    // The row behind a node, read anew; defaults when it cannot be read.
    TKanalTree read_row(const QTreeWidgetItem* node) const;
    // Appends "id," for every folder of the node's subtree, node included.
    void PobierzZagniezdzoneId(const QTreeWidgetItem* node, QString& ids) const;
    // Only the user's own nodes move: those under node 1 or a user folder.
    bool may_drag(const QTreeWidgetItem* node) const;
    // True when dropped is node itself or lies below it.
    static bool is_in_subtree(const QTreeWidgetItem* node, const QTreeWidgetItem* dropped);

  signals:
    // A click or a key release in the tree: load the selected node.
    void node_activated();
    // A node of this tree was dropped onto target (null: onto no node).
    void node_dropped(QTreeWidgetItem* target);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void set_node_icon(QTreeWidgetItem* node, int image, int selected);
    int show_counts(QTreeWidgetItem* node, const QHash<int, int>& unread);
    void show_health(QTreeWidgetItem* node, const QString& failure);
    bool from_this_tree(const QDropEvent* event) const;

    QueryModule& db_;
    MainState& state_;
    ImageList icons_;
    bool count_update_due_ = false;
};

} // namespace newsvane
