#include "storage/item_rows.h"

#include "storage/db_values.h"
#include "storage/dialect.h"

namespace newsvane {

QString item_insert_statement(const SqlDialect& dialect, int rows) {
    const QString row = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    QString sql =
        dialect.insert_ignore() +
        QStringLiteral(" INTO tb_item(item_chanel_id,item_title,item_link,item_guidispermalink,"
                       "item_guid,item_pubdate,item_pubdate_data,item_description,item_category,"
                       "item_author,item_category_domain,item_comments,item_source,"
                       "item_przeczytana,item_pobrano,item_zakladka,item_lowca,item_uid,"
                       "item_nowy,item_source_url) VALUES ");
    sql.reserve(sql.size() + rows * (row.size() + 1));
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        sql += row;
    }
    return sql;
}

QVariantList item_insert_values(const TItem& r) {
    return {r.item_chanel_id,
            r.item_title.trimmed(),
            r.item_link,
            r.item_guidispermalink ? 1 : 0,
            r.item_guid,
            r.item_pubdate,
            db_datetime(r.item_pubdate_data),
            r.item_description.trimmed(),
            r.item_category,
            r.item_author,
            r.item_category_domain,
            r.item_comments,
            r.item_source,
            r.item_przeczytana,
            db_datetime(r.item_pobrano),
            r.item_zakladka,
            r.item_lowca,
            r.item_uid,
            r.item_nowy,
            r.item_source_url};
}

} // namespace newsvane
