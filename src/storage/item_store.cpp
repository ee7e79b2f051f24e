/*
 * Reads, writes, counts and deletes tb_item rows through QueryModule. save_item updates an item
 * that has an id; for a new one it prepares the item, looks for its identity key and inserts it,
 * running the statement as primary or secondary by SaveMode. Loading runs a query and turns each
 * record into a TItem with read_item, which copies the joined channel columns when they are there.
 * purge_old_items walks every channel of the tree and deletes its unbookmarked items downloaded
 * before that channel's keep period.
 */
#include "storage/item_store.h"

#include "feeds/text_cleanup.h"
#include "storage/db_values.h"
#include "storage/item_rows.h"
#include "storage/query_module.h"
#include "storage/tree_store.h"

#include <QSqlRecord>

namespace newsvane {

namespace {

// SaveMode::primary goes to exec_sql and any other mode to exec_sql_secondary; the changed-row
// count is returned as the engine reports it.
int run(QueryModule& db, SaveMode mode, const QString& sql, const QVariantList& values) {
    return mode == SaveMode::primary ? db.exec_sql(sql, values)
                                     : db.exec_sql_secondary(sql, values);
}

// Reads the "liczba" alias of the first row; a query without rows gives 0.
int first_count(const QList<QSqlRecord>& rows) {
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("liczba")).toInt();
}

QString text_of(const QSqlRecord& row, const char* column) {
    return row.value(QString::fromLatin1(column)).toString();
}

// The joined channel columns are copied only when the row has them.
void read_channel_columns(const QSqlRecord& row, TItem& item) {
    // Member pointers let one loop fill each field; a column absent from the query or null from a
    // left join without a channel leaves that field as it was.
    const std::pair<const char*, QString TItem::*> columns[] = {
        {"chnl_title", &TItem::chnl_title},
        {"chnl_image_title", &TItem::chnl_image_title},
        {"chnl_image_url", &TItem::chnl_image_url},
        {"chnl_image_width", &TItem::chnl_image_width},
        {"chnl_image_height", &TItem::chnl_image_height},
        {"chnl_image_description", &TItem::chnl_image_description},
    };
    for (const auto& [name, field] : columns) {
        const int index = row.indexOf(QString::fromLatin1(name));
        if (index >= 0 && !row.isNull(index))
            item.*field = row.value(index).toString();
    }
}

TItem read_item(const QSqlRecord& row) {
    TItem item;
    // Fields not read below keep the values reset_item gives them.
    reset_item(item);
    item.item_id = row.value(QStringLiteral("item_id")).toInt();
    item.item_chanel_id = row.value(QStringLiteral("item_chanel_id")).toInt();
    item.item_title = text_of(row, "item_title");
    item.item_link = text_of(row, "item_link");
    item.item_guidispermalink = row.value(QStringLiteral("item_guidispermalink")).toInt() != 0;
    item.item_guid = text_of(row, "item_guid");
    item.item_pubdate = text_of(row, "item_pubdate");
    // read_datetime accepts both engines' forms; an unreadable value gives a null QDateTime.
    item.item_pubdate_data = read_datetime(row.value(QStringLiteral("item_pubdate_data")));
    item.item_description = text_of(row, "item_description");
    item.item_category = text_of(row, "item_category");
    item.item_author = text_of(row, "item_author");
    item.item_category_domain = text_of(row, "item_category_domain");
    item.item_comments = text_of(row, "item_comments");
    item.item_source = text_of(row, "item_source");
    item.item_source_url = text_of(row, "item_source_url");
    item.item_pobrano = read_datetime(row.value(QStringLiteral("item_pobrano")));
    item.item_zakladka = row.value(QStringLiteral("item_zakladka")).toInt();
    item.item_lowca = row.value(QStringLiteral("item_lowca")).toInt();
    // Read so that an update of a loaded item keeps them.
    item.item_przeczytana = row.value(QStringLiteral("item_przeczytana")).toInt();
    item.item_nowy = row.value(QStringLiteral("item_nowy")).toInt();
    item.item_uid = text_of(row, "item_uid");
    read_channel_columns(row, item);
    return item;
}

} // namespace

bool save_item(QueryModule& db, TItem& item, SaveMode mode) {
    // A nonzero id takes the update path, the only one that neutralises quotes in the title. A
    // mode other than primary or secondary returns false before any write; otherwise the update's
    // result is not checked and true is returned.
    if (item.item_id != 0) {
        item.item_title = neutralise_quotes(item.item_title);
        if (mode != SaveMode::primary && mode != SaveMode::secondary)
            return false;
        run(db, mode, item_update_statement(), item_update_values(item));
        return true;
    }
    // The key is computed from the texts as they are written, so that a schema upgrade
    // that recomputes it from the stored row finds the same key.
    prepare_new_item(item, QDateTime::currentDateTime(), db.dialect().short_text_limit());
    // A key already stored in this channel makes the item a duplicate, reported as false without
    // any insert.
    if (count_items_by_uid(db, item.item_chanel_id, item.item_uid) > 0)
        return false;
    if (mode != SaveMode::primary && mode != SaveMode::secondary)
        return false;
    // 0 rows: the unique key refused a copy stored meanwhile by another
    // program. An engine error (-1) is swallowed like every store statement.
    return run(db, mode, item_insert_statement(db.dialect()), item_insert_values(item)) != 0;
}

void set_item_uid(QueryModule& db, int item_id, const QString& uid) {
    db.exec_sql(QStringLiteral(" UPDATE tb_item set item_uid=? WHERE item_id = ?"), {uid, item_id});
}

// Counts the rows of one channel that have exactly this link.
int count_items_by_link(QueryModule& db, const QString& link, int channel_id) {
    return first_count(db.open_query_copy(
        QStringLiteral(
            "SELECT count(*) as liczba FROM tb_item where item_link=? AND item_chanel_id=?"),
        {link, channel_id}));
}

int count_items_by_guid(QueryModule& db, const QString& guid, int channel_id) {
    // An empty guid gives 0 without a query; only guids stored as permalinks (flag 1) are counted.
    if (guid.isEmpty())
        return 0;
    return first_count(
        db.open_query_copy(QStringLiteral("SELECT count(*) as liczba FROM tb_item where item_guid=?"
                                          " AND item_guidispermalink=? AND item_chanel_id=?"),
                           {guid, 1, channel_id}));
}

// The key is trimmed before it is bound, so a key with surrounding spaces still finds its stored
// row.
int count_items_by_uid(QueryModule& db, int channel_id, const QString& uid) {
    return first_count(db.open_query_copy(
        QStringLiteral(
            "SELECT count(*) as liczba FROM tb_item where item_chanel_id=? AND item_uid=?"),
        {channel_id, uid.trimmed()}));
}

// Items are joined with their channel row, which gives read_item the channel columns; an item_id
// of 0 or less loads every item of the channel.
int load_channel_items(QueryModule& db, QList<TItem>& list, int channel_id, int item_id) {
    QString sql = QStringLiteral(
        "SELECT * FROM tb_item left join tb_channel on tb_channel.chnl_id=tb_item.item_chanel_id"
        " where item_chanel_id=?");
    QVariantList values{channel_id};
    if (item_id > 0) {
        sql += QStringLiteral(" AND item_id=?");
        values << item_id;
    }
    return load_items_by_sql(db, list, sql, values);
}

int load_items_by_sql(QueryModule& db, QList<TItem>& list, const QString& sql,
                      const QVariantList& values) {
    // The list is cleared first, so an empty SQL text leaves it empty and returns 0.
    list.clear();
    if (sql.isEmpty())
        return 0;
    QSqlQuery query = db.open_query(sql, values, true);
    while (query.next())
        list.append(read_item(query.record()));
    return list.size();
}

void delete_item(QueryModule& db, int id) {
    db.exec_sql(QStringLiteral("DELETE FROM tb_item where item_id=?"), {id});
}

bool delete_channel_items(QueryModule& db, int channel_id) {
    // True whenever exec_sql reports no error, including when no row was deleted.
    return db.exec_sql(QStringLiteral("DELETE FROM tb_item where item_chanel_id=?"),
                       {channel_id}) >= 0;
}

void purge_old_items(QueryModule& db) {
    QList<TKanalTree> channels;
    load_tree_list(db, channels, TreeRows::all_channels);
    const QDate today = QDate::currentDate();
    for (const TKanalTree& channel : channels) {
        // With kanal_del_okres 30 the cutoff is midnight 30 days before today: an item downloaded
        // 31 days ago is deleted and one from 29 days ago stays. Bookmarked items (item_zakladka
        // not 0) are never deleted here.
        const QDateTime cutoff(today.addDays(-channel.kanal_del_okres), QTime(0, 0));
        db.exec_sql(QStringLiteral("DELETE FROM tb_item where item_chanel_id=?"
                                   " AND item_pobrano < ? and item_zakladka=?"),
                    {channel.kanal_channel_id, db_datetime(cutoff), 0});
    }
}

} // namespace newsvane
