#pragma once

#include "storage/tree_store.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// The statements that fill the item list: one base SELECT per kind of tree
// node, the download-date range of the "Od:"/"Do:" pickers and the ORDER BY
// clause a column title sets.
namespace newsvane {

inline constexpr char kItemTable[] = "tb_item";
inline constexpr char kSearchTable[] = "tb_itemseek";

// The rows a node lists: the condition on the item table (empty: every row),
// its bound values and the table the item rows come from.
struct ItemQuery {
    QString where;
    QVariantList values;
    QString table = QString::fromLatin1(kItemTable);
};

// "select <columns> from <table> left join tb_channel ... [where ...]": the
// query's rows joined with their channel, without an ORDER BY.
QString item_select(const ItemQuery& query, const QString& columns);

// What the base query of a node is built from.
struct ItemQueryInput {
    TKanalTree row;        // the selected node's row
    int channel_id = 0;    // the channel's chnl_id (channel nodes)
    QList<int> folder_ids; // the folder and every folder below it (folder nodes)
    QDate from;            // "Od:"
    QDate to;              // "Do:"
};

// The rows of a node; none for a node that lists nothing of its own
// (then the grid keeps what it shows).
std::optional<ItemQuery> base_item_query(const ItemQueryInput& input);

// " AND tb_item.item_pobrano BETWEEN ? AND ? " with the first instant of from
// and of the day after to.
QString download_date_fragment(const QDate& from, const QDate& to, QVariantList& values);

// Folder ids from a "1,2,3," list; anything that is not a number is left out.
QList<int> parse_id_list(const QString& ids);

// The sort marker of a column title.
enum class SortMarker { none, ascending, descending };

// The marker a click moves a column to: none and descending become ascending,
// ascending becomes descending.
SortMarker next_sort_marker(SortMarker current);

// The ORDER BY clause for a field and its marker; descending publication
// dates give the default clause, with item_id as the second key.
QString sort_clause(const QString& field, SortMarker marker);

} // namespace newsvane
