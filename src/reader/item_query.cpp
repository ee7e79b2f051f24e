/*
 * Builds the SQL pieces that fill the item list: a condition, its bound values and a source table
 * for each kind of tree node, a download-date range, the SELECT that joins items to their channel,
 * and the ORDER BY clause. base_item_query first matches the node's fixed special ids, then its
 * kind. Channel and folder conditions append the date fragment, which adds its two values after
 * the node's own values, so the ? marks and the values stay in the same order. A caller passes the
 * ItemQuery to item_select and appends a sort_clause result.
 */
#include "reader/item_query.h"

#include "reader/main_state.h"
#include "storage/db_values.h"

#include <QStringList>

namespace newsvane {

namespace {

// Joins count question marks with commas for an IN list: 3 gives "?,?,?" and 0 gives an empty
// string.
QString placeholders(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

ItemQuery channel_query(const ItemQueryInput& input) {
    ItemQuery query;
    query.where = QStringLiteral("item_chanel_id=? ");
    query.values << input.channel_id;
    // The channel id binds the first ?, and the date fragment's two values bind the next two.
    query.where += download_date_fragment(input.from, input.to, query.values);
    return query;
}

ItemQuery folder_query(const ItemQueryInput& input) {
    ItemQuery query;
    // An empty list still needs a value: no node has the id 0.
    const QList<int> ids = input.folder_ids.isEmpty() ? QList<int>{0} : input.folder_ids;
    // Lists items whose channel's tree row has one of the ids as its parent. Ids are appended in
    // list order, one per ?, before the date values.
    query.where = QStringLiteral("tb_item.item_chanel_id in(select kanal_channel_id from "
                                 "tb_kanaltree where tb_kanaltree.kanal_parent in (") +
                  placeholders(ids.size()) + QStringLiteral(")) ");
    for (int id : ids)
        query.values << id;
    query.where += download_date_fragment(input.from, input.to, query.values);
    return query;
}

} // namespace

QString download_date_fragment(const QDate& from, const QDate& to, QVariantList& values) {
    // The upper bound is midnight of the day after to, so all of to's own day falls inside the
    // inclusive BETWEEN. From Monday to Wednesday binds Monday 00:00 and Thursday 00:00.
    values << db_datetime(QDateTime(from, QTime(0, 0)))
           << db_datetime(QDateTime(to.addDays(1), QTime(0, 0)));
    return QStringLiteral(" AND tb_item.item_pobrano BETWEEN ? AND ? ");
}

QString item_select(const ItemQuery& query, const QString& columns) {
    // The table is one of two constants, never outside text.
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + query.table +
                  QStringLiteral(" left join tb_channel on tb_channel.chnl_id=") + query.table +
                  QStringLiteral(".item_chanel_id ");
    // A query with an empty condition, such as the search node's, has no WHERE and lists every row
    // of its table.
    if (!query.where.isEmpty())
        sql += QStringLiteral(" where ") + query.where;
    return sql;
}

std::optional<ItemQuery> base_item_query(const ItemQueryInput& input) {
    // The fixed special nodes are matched by id before their kind is looked at. The search node
    // reads tb_itemseek with no condition and no date range.
    switch (input.row.kanal_id) {
    case kTreeBookmarksId:
        return ItemQuery{QStringLiteral("item_zakladka<>0 "), {}};
    case kTreeSearchId:
        return ItemQuery{{}, {}, QString::fromLatin1(kSearchTable)};
    case kTreeStartId:
        return ItemQuery{QStringLiteral("item_chanel_id=? "), {-1}};
    case kTreeHunterId:
        return ItemQuery{QStringLiteral("item_lowca<>0 "), {}};
    default:
        break;
    }
    if (input.row.kanal_typ == kKindChannel)
        return channel_query(input);
    if (input.row.kanal_typ == kKindFolder || input.row.kanal_typ == kKindFolderOfFolders)
        return folder_query(input);
    // Any other kind of node gives no query.
    return std::nullopt;
}

QList<int> parse_id_list(const QString& ids) {
    QList<int> result;
    // Empty parts are skipped, so the trailing comma of "1,2,3," adds nothing. " 4 " is trimmed to
    // 4, and "x" fails toInt and is dropped.
    for (const QString& part : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            result << id;
    }
    return result;
}

SortMarker next_sort_marker(SortMarker current) {
    return current == SortMarker::ascending ? SortMarker::descending : SortMarker::ascending;
}

QString sort_clause(const QString& field, SortMarker marker) {
    // The field is trimmed and compared without regard to case, so " ITEM_PUBDATE_DATA" descending
    // also gives the default clause.
    if (field.trimmed().compare(QLatin1String("item_pubdate_data"), Qt::CaseInsensitive) == 0 &&
        marker == SortMarker::descending)
        return QString::fromLatin1(kDefaultSortClause);
    // Indexed by the enum's value: none (0) adds no direction, ascending (1) adds ASC and
    // descending (2) adds DESC. ("item_title", ascending) gives " order by item_title ASC ".
    static const char* const words[] = {" ", " ASC ", " DESC "};
    return QStringLiteral(" order by ") + field +
           QString::fromLatin1(words[static_cast<int>(marker)]);
}

} // namespace newsvane
