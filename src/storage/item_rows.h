#pragma once

#include "feeds/records.h"

#include <QString>
#include <QVariantList>

// How a new item becomes a tb_item row: the values of its INSERT, shared by the single and the
// batched store.
namespace newsvane {

class SqlDialect;

// Number of values one new row binds.
inline constexpr int kItemInsertValues = 20;

// The identity-key refusing INSERT of `rows` new rows, values bound.
QString item_insert_statement(const SqlDialect& dialect, int rows = 1);
// The values of one row, in the order of item_insert_statement.
QVariantList item_insert_values(const TItem& item);

} // namespace newsvane
