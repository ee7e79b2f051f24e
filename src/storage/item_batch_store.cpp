#include "storage/item_store.h"

#include "feeds/text_cleanup.h"
#include "integration/log.h"
#include "storage/item_rows.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlQuery>

namespace newsvane {

namespace {

// A bound on a statement's text that keeps it well below the server's packet
// limit.
constexpr qsizetype kBatchBytes = 4 * 1024 * 1024;

using ItemKey = QPair<int, QString>; // channel id, identity key

// At most the UTF-8 bytes of the row (a UTF-16 unit is at most 3 bytes), the
// identity key (at most about 200 characters) included; storing only shortens
// the texts.
qsizetype row_bytes(const TItem& r) {
    const qsizetype units = 256 + r.item_title.size() + r.item_link.size() + r.item_guid.size() +
                            r.item_pubdate.size() + r.item_description.size() +
                            r.item_category.size() + r.item_author.size() +
                            r.item_category_domain.size() + r.item_comments.size() +
                            r.item_source.size() + r.item_source_url.size();
    return 3 * units + 256;
}

// The end of the batch that starts at first.
qsizetype batch_end(const QList<TItem>& items, qsizetype first, qsizetype max_rows) {
    qsizetype end = first;
    qsizetype bytes = 0;
    while (end < items.size() && end - first < max_rows) {
        bytes += row_bytes(items[end]);
        if (end > first && bytes > kBatchBytes)
            break;
        ++end;
    }
    return end;
}

QString placeholders(qsizetype count) {
    QString marks = QStringLiteral("?");
    for (qsizetype i = 1; i < count; ++i)
        marks += QStringLiteral(",?");
    return marks;
}

// Which of the keys are stored, as the caller's transaction sees them: one
// statement for the whole list.
QSet<ItemKey> stored_keys(QueryModule& db, const QList<ItemKey>& keys) {
    QSet<ItemKey> found;
    if (keys.isEmpty())
        return found;
    QVariantList uids;
    for (const ItemKey& key : keys)
        uids << key.second;
    QSqlQuery query = db.open_query(
        QStringLiteral("SELECT item_chanel_id,item_uid FROM tb_item WHERE item_uid IN (") +
            placeholders(uids.size()) + QStringLiteral(")"),
        uids);
    while (query.next())
        found.insert({query.value(0).toInt(), query.value(1).toString()});
    return found;
}

// One row, one statement: what a refused batch falls back to.
StoreOutcome insert_one(QueryModule& db, const TItem& item) {
    const int changed = db.exec_sql(item_insert_statement(db.dialect()), item_insert_values(item));
    return changed > 0 ? StoreOutcome::stored
                       : (changed == 0 ? StoreOutcome::duplicate : StoreOutcome::refused);
}

// A new row of the batch: the item's index and its key.
struct NewRow {
    qsizetype index;
    ItemKey key;
};

void insert_rows(QueryModule& db, const QList<TItem>& items, const QList<NewRow>& rows,
                 std::vector<StoreOutcome>& outcomes) {
    if (rows.isEmpty())
        return;
    QVariantList values;
    values.reserve(rows.size() * kItemInsertValues);
    for (const NewRow& row : rows)
        values += item_insert_values(items[row.index]);
    const int changed =
        db.exec_sql_once(item_insert_statement(db.dialect(), int(rows.size())), values);
    if (changed < 0) {
        for (const NewRow& row : rows)
            outcomes[size_t(row.index)] = insert_one(db, items[row.index]);
        return;
    }
    // Fewer rows than items: another program stored some of them after the
    // keys were read, and the unique key skipped those. The transaction sees
    // its own rows, not the other program's.
    QSet<ItemKey> written;
    if (changed < rows.size()) {
        QList<ItemKey> keys;
        for (const NewRow& row : rows)
            keys << row.key;
        written = stored_keys(db, keys);
    }
    for (const NewRow& row : rows) {
        const bool stored = changed == rows.size() || written.contains(row.key);
        outcomes[size_t(row.index)] = stored ? StoreOutcome::stored : StoreOutcome::duplicate;
    }
}

// When the stored keys cannot be read, each item goes its own way as
// save_item takes it, and one that fails is left out.
void store_one_by_one(QueryModule& db, QList<TItem>& items, qsizetype first, qsizetype end,
                      std::vector<StoreOutcome>& outcomes) {
    for (qsizetype i = first; i < end; ++i) {
        try {
            const bool stored = save_item(db, items[i], SaveMode::primary);
            outcomes[size_t(i)] = stored ? StoreOutcome::stored : StoreOutcome::duplicate;
        } catch (const SqlError& error) {
            qCWarning(lcStorage) << "item not stored:" << error.what();
            outcomes[size_t(i)] = StoreOutcome::refused;
        }
    }
}

// Stores items[first, end): the keys already stored and those met earlier in
// the run are duplicates, the rest are prepared and inserted together.
void store_batch(QueryModule& db, QList<TItem>& items, qsizetype first, qsizetype end,
                 QSet<ItemKey>& taken, std::vector<StoreOutcome>& outcomes) {
    // Keys are computed from the texts as they are written, as save_item does.
    const QDateTime now = QDateTime::currentDateTime();
    QList<ItemKey> keys;
    for (qsizetype i = first; i < end; ++i) {
        TItem& item = items[i];
        prepare_new_item(item, now, db.dialect().short_text_limit());
        keys << ItemKey{item.item_chanel_id, item.item_uid};
    }
    try {
        taken.unite(stored_keys(db, keys));
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "stored keys not read:" << error.what();
        store_one_by_one(db, items, first, end, outcomes);
        return;
    }
    QList<NewRow> rows;
    for (qsizetype i = first; i < end; ++i) {
        const ItemKey& key = keys[i - first];
        if (taken.contains(key))
            continue;
        taken.insert(key);
        rows << NewRow{i, key};
    }
    insert_rows(db, items, rows, outcomes);
}

} // namespace

std::vector<StoreOutcome> save_new_items(QueryModule& db, QList<TItem>& items) {
    std::vector<StoreOutcome> outcomes(size_t(items.size()), StoreOutcome::duplicate);
    QSet<ItemKey> taken;
    for (qsizetype first = 0; first < items.size();) {
        const qsizetype end = batch_end(items, first, db.dialect().insert_batch_rows());
        store_batch(db, items, first, end, taken, outcomes);
        first = end;
    }
    return outcomes;
}

std::vector<StoreOutcome> save_new_items_at_once(QueryModule& db, QList<TItem>& items) {
    db.begin_write();
    try {
        std::vector<StoreOutcome> outcomes = save_new_items(db, items);
        db.commit();
        return outcomes;
    } catch (const SqlError&) {
        db.rollback();
        throw;
    }
}

} // namespace newsvane
