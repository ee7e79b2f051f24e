#pragma once

#include "feeds/records.h"
#include "reader/icons.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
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

// What the quick filter compares.
enum class FilterField { title, description };

// The rows of the item grid: the items of the last list query with their
// channel's title, a tick per row, and a quick filter over the loaded rows.
// Read marks and bookmarks are written to the table the rows came from
// (tb_item, or the search copy tb_itemseek).
class ItemListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    ItemListModel(QueryModule& db, QObject* parent = nullptr);

    void set_icons(const ImageList& bookmarks, const ImageList& read_states);
    void set_description_colour(const QColor& colour);
    // No colour: the description column takes the grid's row stripes.
    void set_description_background(const QColor& colour);

    // Replaces the rows; ticks are cleared, the filter stays.
    void set_items(const QList<TItem>& items, const QString& table);
    void clear();
    // False until the first successful load (a closed dataset).
    bool is_open() const { return open_; }
    void set_open(bool open) { open_ = open; }
    const QString& table() const { return table_; }

    // Rows that begin with text (letter case ignored); an empty text shows all.
    void set_filter(FilterField field, const QString& text);

    const TItem& item(int row) const;
    int row_of(int item_id) const;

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

  private:
    struct Row {
        TItem item;
        QString plain_description;
        bool ticked = false;
    };
    bool store_flag(int row, const char* column, int value);
    void apply_filter();
    QVariant display(const Row& row, int column) const;

    QueryModule& db_;
    QList<Row> rows_;
    QList<int> visible_; // indexes into rows_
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
