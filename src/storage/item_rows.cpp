/*
 * Turns a TItem into a tb_item row: the column list, the placeholders and the bound values. One
 * table, kItemFields, pairs each column with a getter, so item_columns, item_row_values, the
 * INSERT and the UPDATE all follow the same order, and the UPDATE adds item_id as its last value.
 * Only the insert path trims the title and description before binding.
 */
#include "storage/item_rows.h"

#include "storage/db_values.h"
#include "storage/dialect.h"

#include <QStringList>

namespace newsvane {

namespace {

// A tb_item column a stored item writes, and the value it takes from the item.
struct ItemField {
    const char* column;
    QVariant (*value)(const TItem&);
};

// The order of this table is the order of the columns and of the bound values; the static_assert
// ties its size to kItemInsertValues, so a new field needs that constant raised too. Date-times
// are bound as db_datetime texts and the flag as 1 or 0.
const ItemField kItemFields[] = {
    {"item_chanel_id", [](const TItem& r) -> QVariant { return r.item_chanel_id; }},
    {"item_title", [](const TItem& r) -> QVariant { return r.item_title; }},
    {"item_link", [](const TItem& r) -> QVariant { return r.item_link; }},
    {"item_guidispermalink",
     [](const TItem& r) -> QVariant { return r.item_guidispermalink ? 1 : 0; }},
    {"item_guid", [](const TItem& r) -> QVariant { return r.item_guid; }},
    {"item_pubdate", [](const TItem& r) -> QVariant { return r.item_pubdate; }},
    {"item_pubdate_data",
     [](const TItem& r) -> QVariant { return db_datetime(r.item_pubdate_data); }},
    {"item_description", [](const TItem& r) -> QVariant { return r.item_description; }},
    {"item_category", [](const TItem& r) -> QVariant { return r.item_category; }},
    {"item_author", [](const TItem& r) -> QVariant { return r.item_author; }},
    {"item_category_domain", [](const TItem& r) -> QVariant { return r.item_category_domain; }},
    {"item_comments", [](const TItem& r) -> QVariant { return r.item_comments; }},
    {"item_source", [](const TItem& r) -> QVariant { return r.item_source; }},
    {"item_przeczytana", [](const TItem& r) -> QVariant { return r.item_przeczytana; }},
    {"item_pobrano", [](const TItem& r) -> QVariant { return db_datetime(r.item_pobrano); }},
    {"item_zakladka", [](const TItem& r) -> QVariant { return r.item_zakladka; }},
    {"item_lowca", [](const TItem& r) -> QVariant { return r.item_lowca; }},
    {"item_uid", [](const TItem& r) -> QVariant { return r.item_uid; }},
    {"item_nowy", [](const TItem& r) -> QVariant { return r.item_nowy; }},
    {"item_source_url", [](const TItem& r) -> QVariant { return r.item_source_url; }},
};

static_assert(std::size(kItemFields) == kItemInsertValues);

} // namespace

QString item_columns() {
    QStringList columns;
    for (const ItemField& field : kItemFields)
        columns << QLatin1String(field.column);
    return columns.join(QLatin1Char(','));
}

QVariantList item_row_values(const TItem& item) {
    QVariantList values;
    values.reserve(kItemInsertValues);
    for (const ItemField& field : kItemFields)
        values << field.value(item);
    return values;
}

// Each row group holds kItemInsertValues marks, and the groups are joined by commas: rows = 2
// gives "(?,...,?),(?,...,?)" with 40 marks in all. The reserve counts one group and one comma per
// row beyond the statement's head.
QString item_insert_statement(const SqlDialect& dialect, int rows) {
    QString row = QStringLiteral("(?");
    for (int i = 1; i < kItemInsertValues; ++i)
        row += QStringLiteral(",?");
    row += QLatin1Char(')');
    QString sql = dialect.insert_ignore() + QStringLiteral(" INTO tb_item(") + item_columns() +
                  QStringLiteral(") VALUES ");
    sql.reserve(sql.size() + rows * (row.size() + 1));
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        sql += row;
    }
    return sql;
}

QVariantList item_insert_values(const TItem& item) {
    // The caller's item stays unchanged; only the copy's title and description are trimmed, and
    // the other texts are bound as they are.
    TItem trimmed = item;
    trimmed.item_title = item.item_title.trimmed();
    trimmed.item_description = item.item_description.trimmed();
    return item_row_values(trimmed);
}

QString item_update_statement() {
    QStringList assignments;
    for (const ItemField& field : kItemFields)
        assignments << QLatin1String(field.column) + QStringLiteral("=?");
    return QStringLiteral("UPDATE tb_item SET ") + assignments.join(QLatin1Char(',')) +
           QStringLiteral(" WHERE item_id = ?");
}

QVariantList item_update_values(const TItem& item) {
    // item_id comes last to match the WHERE placeholder; the texts of an update are bound
    // untrimmed.
    return item_row_values(item) << item.item_id;
}

} // namespace newsvane
