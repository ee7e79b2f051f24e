#pragma once

#include "feeds/records.h"

#include <QString>
#include <QVariantList>

// How an item becomes a tb_item row: one list of columns and values for the INSERT of a new
// item (single and batched store) and the UPDATE of a stored one.
namespace newsvane {

class SqlDialect;

// Number of values one new row binds.
inline constexpr int kItemInsertValues = 20;

// The columns an item writes, comma-separated, and its values in that order.
QString item_columns();
QVariantList item_row_values(const TItem& item);

// The identity-key refusing INSERT of `rows` new rows, values bound.
QString item_insert_statement(const SqlDialect& dialect, int rows = 1);
// The values of one row, in the order of item_insert_statement; title and description trimmed.
QVariantList item_insert_values(const TItem& item);

// The UPDATE of every column of the row with the item's item_id, and its values.
QString item_update_statement();
QVariantList item_update_values(const TItem& item);

} // namespace newsvane
