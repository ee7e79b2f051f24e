#include "storage/schema_upgrade.h"

#include "feeds/records.h"
#include "integration/log.h"
#include "integration/server_addresses.h"
#include "storage/db_values.h"
#include "storage/item_store.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"
#include "storage/tree_store.h"

#include <QPair>
#include <QSet>
#include <QSqlRecord>

#include <functional>

namespace newsvane {

namespace {

using UidForm = QString (*)(const TItem&);

// Reads every item and stores its identity key in the given form.
void recompute_uids(QueryModule& db, UidForm form) {
    QList<TItem> items;
    try {
        load_items_by_sql(db, items, QStringLiteral("SELECT * FROM tb_item "));
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "uid recomputation:" << error.what();
        return;
    }
    for (const TItem& item : items)
        set_item_uid(db, item.item_id, form(item));
}

// Points the welcome item at an address from the settings; an address that
// is not set leaves the item's link as it is.
void point_welcome_item(QueryModule& db, ServerAddress which) {
    const QString address = server_address(which);
    if (!address.isEmpty())
        db.exec_sql(QStringLiteral("update tb_item set item_link=? WHERE item_id=?"), {address, 1});
}

void step1(QueryModule& db) {
    db.exec_sql(QStringLiteral("CREATE TABLE tb_verdb ( ver_id integer primary key,"
                               " ver_nbint integer )") +
                db.dialect().table_options());
    db.exec_sql(QStringLiteral("INSERT INTO tb_verdb(ver_nbint,ver_id) VALUES (?,?)"), {1, 1});
}

void step2(QueryModule& db) {
    db.exec_sql(QStringLiteral("ALTER TABLE tb_kanaltree ADD COLUMN kanal_nowykanal integer"
                               " default 0"));
    db.exec_sql(QStringLiteral("update tb_kanaltree set kanal_nowykanal=?"), {0});
}

void step3(QueryModule& db) {
    point_welcome_item(db, ServerAddress::Contact);
}

void step4(QueryModule& db) {
    db.exec_sql(QStringLiteral("ALTER TABLE tb_item ADD COLUMN item_uid ") +
                db.dialect().uid_type());
    recompute_uids(db, &make_item_uid_from_link);
}

void step5(QueryModule& db) {
    db.exec_sql(QStringLiteral("ALTER TABLE tb_item ADD COLUMN item_lowca integer default 0"));
    db.exec_sql(QStringLiteral("update tb_item set item_lowca=?"), {0});
    db.exec_sql(QStringLiteral("CREATE TABLE tb_lowca ( lowca_id integer primary key,"
                               " lowca_slowaklucz ") +
                db.dialect().long_text_type() + QStringLiteral(" )") +
                db.dialect().table_options());
    db.exec_sql(QStringLiteral("INSERT INTO tb_lowca(lowca_id,lowca_slowaklucz) VALUES (?,?)"),
                {1, QString()});
}

void step6(QueryModule& db) {
    TKanalTree hunter;
    hunter.kanal_id = kTreeHunterId;
    hunter.kanal_nazwa = QStringLiteral("Łowca");
    hunter.kanal_typ = kKindFixed;
    hunter.kanal_parent = -1;
    hunter.kanal_order = 4;
    insert_tree_row(db, hunter);
}

void step7(QueryModule& db) {
    recompute_uids(db, &make_item_uid_from_title);
}

void step8(QueryModule& db) {
    const SqlDialect& dialect = db.dialect();
    const QString table = QStringLiteral("tb_item");
    db.exec_sql(dialect.drop_index(QStringLiteral("item_channel_id"), table));
    db.exec_sql(dialect.drop_index(QStringLiteral("item_guid"), table));
    db.exec_sql(QStringLiteral("create index item_chanel_id_idx on tb_item(item_chanel_id)"));
    db.exec_sql(QStringLiteral("create index item_uid_idx on tb_item(item_uid)"));
    db.exec_sql(QStringLiteral("create index item_nowy_idx on tb_item(item_nowy)"));
    db.exec_sql(QStringLiteral("create index item_title_idx on tb_item(item_title)"));
}

void step9(QueryModule& db) {
    point_welcome_item(db, ServerAddress::WebSite);
}

// One row per identity key and channel (the lowest item id stays), then a
// unique key, so the engine itself refuses a second copy of a stored item.
void step10(QueryModule& db) {
    db.exec_sql(
        QStringLiteral("DELETE FROM tb_item WHERE item_uid IS NOT NULL AND item_id NOT IN ("
                       " SELECT keep_id FROM (SELECT MIN(item_id) AS keep_id FROM tb_item"
                       " WHERE item_uid IS NOT NULL GROUP BY item_chanel_id, item_uid) AS kept)"));
    db.exec_sql(QStringLiteral(
        "create unique index item_chanel_uid_idx on tb_item(item_chanel_id, item_uid)"));
}

// The validators of each channel's last download (ETag, Last-Modified) and
// the address they were received for, so the next download can be a
// conditional GET.
void step11(QueryModule& db) {
    const SqlDialect& dialect = db.dialect();
    db.exec_sql(QStringLiteral("ALTER TABLE tb_channel ADD COLUMN chnl_etag ") +
                dialect.long_text_type());
    db.exec_sql(QStringLiteral("ALTER TABLE tb_channel ADD COLUMN chnl_lastmodified ") +
                dialect.text_type());
    db.exec_sql(QStringLiteral("ALTER TABLE tb_channel ADD COLUMN chnl_validators_link ") +
                dialect.long_text_type());
}

// Every row's identity key in the current form, computed from the stored row.
struct NewKey {
    int item_id = 0;
    QString uid;
};

struct KeyChanges {
    QList<int> losers;  // rows whose key a row with a lower id already holds
    QList<NewKey> keys; // rows whose stored key differs from the new one
};

KeyChanges key_changes(const QList<TItem>& items) {
    KeyChanges changes;
    QSet<QPair<int, QString>> taken;
    for (const TItem& item : items) {
        const QString uid = make_item_uid(item);
        if (taken.contains({item.item_chanel_id, uid})) {
            changes.losers.append(item.item_id);
            continue;
        }
        taken.insert({item.item_chanel_id, uid});
        if (uid != item.item_uid)
            changes.keys.append({item.item_id, uid});
    }
    return changes;
}

// Deletes the losers, then writes the keys in two passes: first a value no key can take,
// then the key, so that the unique key on (channel, uid) never sees two equal keys.
void write_key_changes(QueryModule& db, const KeyChanges& changes) {
    for (const int id : changes.losers)
        delete_item(db, id);
    for (const NewKey& key : changes.keys)
        set_item_uid(db, key.item_id, QStringLiteral("\x01") + QString::number(key.item_id));
    for (const NewKey& key : changes.keys)
        set_item_uid(db, key.item_id, key.uid);
}

// Identity keys in the current form (guid, link, title of any script, digest), one
// transaction; of the rows that now share a key in a channel the lowest item id stays.
void step12(QueryModule& db) {
    QList<TItem> items;
    try {
        load_items_by_sql(db, items, QStringLiteral("SELECT * FROM tb_item ORDER BY item_id"));
        const KeyChanges changes = key_changes(items);
        items.clear();
        db.begin_write();
        write_key_changes(db, changes);
        db.commit();
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "identity key upgrade:" << error.what();
        db.rollback();
    }
}

bool has_item_index(QueryModule& db, const char* name) {
    QSqlQuery query =
        db.open_query(db.dialect().find_item_index(), {QString::fromLatin1(name)}, true);
    return query.next();
}

// The indexes of the item list's queries; one the database already has (the
// delivered tables carry some) stays as it is.
void step13(QueryModule& db) {
    for (const ItemIndex& index : kItemListIndexes) {
        try {
            if (has_item_index(db, index.name))
                continue;
        } catch (const SqlError& error) {
            qCWarning(lcStorage) << "index lookup:" << error.what();
        }
        db.exec_sql(db.dialect().create_item_index(index));
    }
}

// Each channel's last download: when it ended, why it failed (a
// DownloadProblem number, 0 for success) and the HTTP status of an HTTP
// error; and the index of the tree's unread counts.
void step14(QueryModule& db) {
    db.exec_sql(QStringLiteral("ALTER TABLE tb_channel ADD COLUMN chnl_pobrano_czas DATETIME"));
    db.exec_sql(
        QStringLiteral("ALTER TABLE tb_channel ADD COLUMN chnl_pobrano_blad INTEGER DEFAULT 0"));
    db.exec_sql(
        QStringLiteral("ALTER TABLE tb_channel ADD COLUMN chnl_pobrano_http INTEGER DEFAULT 0"));
    try {
        if (has_item_index(db, kUnreadCountIndex.name))
            return;
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "index lookup:" << error.what();
    }
    db.exec_sql(db.dialect().create_item_index(kUnreadCountIndex));
}

const std::function<void(QueryModule&)> kSteps[] = {step1,  step2,  step3,  step4, step5,
                                                    step6,  step7,  step8,  step9, step10,
                                                    step11, step12, step13, step14};

} // namespace

int schema_version(QueryModule& db) {
    try {
        QSqlQuery query = db.open_query(
            QStringLiteral("SELECT ver_id,ver_nbint FROM tb_verdb where ver_id=?"), {1});
        int version = -2;
        while (query.next())
            version = query.value(1).toInt();
        return version;
    } catch (const SqlError&) {
        return 0;
    }
}

void set_schema_version(QueryModule& db, int version) {
    db.exec_sql(QStringLiteral("UPDATE tb_verdb set ver_nbint=? where ver_id=?"), {version, 1});
}

void upgrade_schema(QueryModule& db) {
    const int version = schema_version(db);
    for (int step = std::max(version + 1, 1); step <= kCurrentSchemaVersion; ++step) {
        kSteps[step - 1](db);
        set_schema_version(db, step);
    }
}

} // namespace newsvane
