#pragma once

#include "feeds/records.h"
#include "reader/icons.h"
#include "reader/item_query.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace newsvane {

class QueryModule;

// Columns of the item grid.
enum ItemColumn {
    kColumnTick,
    kColumnBookmark,
    kColumnRead,
    kColumnTitle,
    kColumnDescription,
    kColumnPubDate,
    kColumnDownloaded,
    kColumnSource,
    kItemColumnCount
};

// The field a column shows; empty for the tick column.
QString column_field(int column);

// The escape character of the quick filter's LIKE pattern.
inline constexpr char kLikeEscape = '!';

// A LIKE pattern for rows that begin with text: the text's own wildcards
// (% and _) and the escape character escaped, then "%".
QString like_prefix_pattern(const QString& text);

// What the quick filter compares.
enum class FilterField { title, description };

// The rows of the item grid: the items of the last list query with their
// channel's title, a tick per row, and a quick filter that the list query
// applies. The list query reads only the ordered item ids; whole rows are read
// by id, a page at a time, when they are shown or asked for, and only a few
// pages stay in memory. Read marks and bookmarks are written to the table the
// rows came from (tb_item, or the search copy tb_itemseek).
class ItemListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    ItemListModel(QueryModule& db, QObject* parent = nullptr);

    void set_icons(const ImageList& bookmarks, const ImageList& read_states);
    void set_description_colour(const QColor& colour);
    // No colour: the description column takes the grid's row stripes.
    void set_description_background(const QColor& colour);

    // Lists the query's rows in the order of the ORDER BY clause; ticks are
    // cleared, the filter stays. Throws SqlError when the engine refuses it.
    void list(const ItemQuery& query, const QString& order);
    void clear();
    // Reads the list's ids again with the same query, order and filter, while
    // the rows shown stay where they are: the view's current row and
    // selection follow their items, ticks of items still listed stay.
    void refresh();
    // False until the first successful load (a closed dataset).
    bool is_open() const { return open_; }
    void set_open(bool open) { open_ = open; }
    const QString& table() const { return table_; }

    // Rows that begin with text (letter case and diacritics ignored, as the
    // search compares); an empty text shows all. The list is read again.
    void set_filter(FilterField field, const QString& text);

    TItem item(int row) const;
    int row_of(int item_id) const;
    // The first count rows of the list as the query gives them, the quick
    // filter not applied.
    QList<TItem> leading_items(int count) const;

    bool is_ticked(int row) const;
    void set_ticked(int row, bool ticked);
    void tick_all(bool ticked);
    // Ticked rows in grid order.
    QList<int> ticked_rows() const;

    // Store a read mark or a bookmark of a row; false when the engine refused.
    bool set_read(int row, int value);
    bool set_bookmark(int row, int value);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  signals:
    // A read mark was stored.
    void read_marks_changed();

  public:
    // Rows one page holds, and the pages kept in memory at most.
    static constexpr int kPageRows = 200;
    static constexpr int kCachedPages = 8;

  private:
    struct Row {
        TItem item;
        QString plain_description;
    };
    bool store_flag(int row, const char* column, int value);
    QString filter_condition(QVariantList& values) const;
    QList<int> read_ids(bool filtered, int limit) const;
    QList<TItem> read_items(const QList<int>& ids) const;
    void requery();
    const Row& row_at(int row) const;
    Row* cached_row(int row);
    void load_page(int page) const;
    QVariant display(const Row& row, int column) const;
    QVariant styling(int column, int role) const;

    QueryModule& db_;
    std::optional<ItemQuery> query_;
    QString order_;
    QList<int> ids_; // the listed item ids in grid order
    QSet<int> ticked_;
    mutable QHash<int, QList<Row>> pages_; // page number -> its rows
    QString table_;
    bool open_ = false;
    FilterField filter_field_ = FilterField::title;
    QString filter_text_;
    ImageList bookmark_icons_;
    ImageList read_icons_;
    QColor description_colour_;
    QColor description_background_;
};

} // namespace newsvane
