/*
 * Rebuilds tb_itemseek by dropping it and creating it anew from the tb_item rows that match the
 * dialect's LIKE condition, which ignores letter case and diacritics.
 */
#include "storage/item_search.h"

#include "storage/dialect.h"
#include "storage/query_module.h"

namespace newsvane {

void build_search_table(QueryModule& db, const QString& title_text,
                        const QString& description_text) {
    db.exec_sql(QStringLiteral(" drop table tb_itemseek "));
    QStringList conditions;
    QVariantList values;
    if (!title_text.isEmpty()) {
        conditions << db.dialect().search_like(QStringLiteral("item_title"));
        // The text is wrapped in % so that it matches anywhere in the column; a % or _ typed
        // inside it still acts as a wildcard.
        values << QStringLiteral("%") + title_text + QStringLiteral("%");
    }
    if (!description_text.isEmpty()) {
        conditions << db.dialect().search_like(QStringLiteral("item_description"));
        values << QStringLiteral("%") + description_text + QStringLiteral("%");
    }
    // "1=0" matches no row, so with both texts empty the table is still created with the item
    // columns and no rows; two texts join with OR.
    const QString condition =
        conditions.isEmpty() ? QStringLiteral("1=0") : conditions.join(QStringLiteral(" OR "));
    db.exec_sql(QStringLiteral(" CREATE TABLE tb_itemseek AS SELECT * FROM tb_item WHERE ") +
                    condition,
                values);
}

} // namespace newsvane
