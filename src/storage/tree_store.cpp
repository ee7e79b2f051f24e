/*
 * Reads and writes tb_kanaltree, the table of folder and channel rows that forms the tree. Reads
 * select the fixed column list kColumns plus a condition text chosen by TreeRows, and read_row
 * turns each record into a TKanalTree, passing the stored password through unprotect. Writes bind
 * values from insert_values or update_values, whose order must match kInsert and kUpdate column by
 * column, and pass the password through protect. save_tree_row inserts when kanal_id is 0, taking
 * the new id from next_id, and updates otherwise. The remaining functions each change a few
 * columns of one row or of one kind of row.
 */
#include "storage/tree_store.h"

#include "integration/log.h"
#include "integration/secrets.h"
#include "storage/counters.h"
#include "storage/db_values.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QSqlRecord>

namespace newsvane {

namespace {

// The trailing space lets a condition follow directly; load_tree_row appends "WHERE" without a
// leading space and depends on it.
const QString kColumns = QStringLiteral(
    "SELECT kanal_id,kanal_nazwa,kanal_typ,kanal_parent,kanal_nieprzeczytane,kanal_del_okres,"
    "kanal_del_last,kanal_order,kanal_channel_link,kanal_channel_id,kanal_uakt_last,"
    "kanal_uakt_okres,kanal_powiadomienia,kanal_aktualizowac,kanal_ukryty,kanal_newsvane,"
    "kanal_nowykanal,kanal_autoryzacja_user,kanal_autoryzacja_password FROM tb_kanaltree ");

// Rows with the same kanal_order are sorted by name.
const QString kOrder = QStringLiteral(" order by kanal_order,kanal_nazwa ");

// A WHERE text, sometimes with an ORDER BY, and the values for its ? marks in the same order.
struct Condition {
    QString text;
    QVariantList values;
};

// A kind without a case here gets an empty condition, which selects every row unsorted;
// TreeRows::all takes this path.
Condition list_condition(TreeRows kind) {
    switch (kind) {
    case TreeRows::visible:
        return {QStringLiteral(" where kanal_ukryty=?") + kOrder, {0}};
    case TreeRows::visible_channels:
        return {QStringLiteral(" WHERE kanal_typ=? and kanal_ukryty=?") + kOrder,
                {kKindChannel, 0}};
    case TreeRows::catalog_root_and_user:
        return {QStringLiteral(" where (kanal_id=?) or (kanal_id>?)") + kOrder,
                {kTreeRootId, kLastCatalogId}};
    case TreeRows::catalog:
        return {QStringLiteral(" WHERE kanal_newsvane=?") + kOrder, {1}};
    case TreeRows::all_channels:
        return {QStringLiteral(" WHERE kanal_typ=?") + kOrder, {kKindChannel}};
    // No kOrder here, so these rows come in whatever order the engine returns them.
    case TreeRows::catalog_channels_without_metadata:
        return {QStringLiteral(" WHERE kanal_newsvane=? and kanal_channel_id=? AND kanal_typ=?"),
                {1, 0, kKindChannel}};
    default:
        return {};
    }
}

// The same filters as list_condition, but only TreeRows::visible is sorted; a kind without a case
// selects every row.
Condition notify_condition(TreeRows kind) {
    switch (kind) {
    case TreeRows::visible:
        return {QStringLiteral(" where kanal_ukryty=?") + kOrder, {0}};
    case TreeRows::visible_channels:
        return {QStringLiteral(" WHERE kanal_typ=? and kanal_ukryty=?"), {kKindChannel, 0}};
    case TreeRows::catalog_root_and_user:
        return {QStringLiteral(" where (kanal_id=?) or (kanal_id>?)"),
                {kTreeRootId, kLastCatalogId}};
    case TreeRows::catalog:
        return {QStringLiteral(" WHERE kanal_newsvane=?"), {1}};
    default:
        return {};
    }
}

// Columns are looked up by name, so the order in kColumns does not matter here; a NULL in an
// integer column reads as 0.
TKanalTree read_row(const QSqlRecord& row) {
    TKanalTree r;
    r.kanal_id = row.value(QStringLiteral("kanal_id")).toInt();
    r.kanal_nazwa = row.value(QStringLiteral("kanal_nazwa")).toString();
    r.kanal_typ = row.value(QStringLiteral("kanal_typ")).toInt();
    r.kanal_parent = row.value(QStringLiteral("kanal_parent")).toInt();
    r.kanal_nieprzeczytane = row.value(QStringLiteral("kanal_nieprzeczytane")).toInt();
    r.kanal_del_okres = row.value(QStringLiteral("kanal_del_okres")).toInt();
    r.kanal_del_last = read_datetime(row.value(QStringLiteral("kanal_del_last")));
    r.kanal_order = row.value(QStringLiteral("kanal_order")).toInt();
    r.kanal_channel_link = row.value(QStringLiteral("kanal_channel_link")).toString();
    r.kanal_channel_id = row.value(QStringLiteral("kanal_channel_id")).toInt();
    r.kanal_uakt_last = read_datetime(row.value(QStringLiteral("kanal_uakt_last")));
    r.kanal_uakt_okres = row.value(QStringLiteral("kanal_uakt_okres")).toInt();
    r.kanal_powiadomienia = row.value(QStringLiteral("kanal_powiadomienia")).toInt();
    r.kanal_aktualizowac = row.value(QStringLiteral("kanal_aktualizowac")).toInt();
    r.kanal_ukryty = row.value(QStringLiteral("kanal_ukryty")).toInt();
    r.kanal_newsvane = row.value(QStringLiteral("kanal_newsvane")).toInt();
    r.kanal_nowykanal = row.value(QStringLiteral("kanal_nowykanal")).toInt();
    r.kanal_autoryzacja_user = row.value(QStringLiteral("kanal_autoryzacja_user")).toString();
    r.kanal_autoryzacja_password =
        unprotect(row.value(QStringLiteral("kanal_autoryzacja_password")).toString());
    return r;
}

// An empty result for a non-empty password is logged, and the empty text is what the caller then
// stores.
QString sealed(const QString& password) {
    const QString stored = protect(password);
    if (stored.isEmpty() && !password.isEmpty())
        qCWarning(lcStorage) << "the channel password could not be protected";
    return stored;
}

// Values in the column order of the insert statement.
QVariantList insert_values(const TKanalTree& r) {
    // kanal_channel_id comes before kanal_channel_link, as in kInsert. The name is trimmed on
    // insert only, and kanal_del_last goes through db_date while kanal_uakt_last goes through
    // db_datetime.
    return {r.kanal_id,
            r.kanal_nazwa.trimmed(),
            r.kanal_typ,
            r.kanal_parent,
            r.kanal_nieprzeczytane,
            r.kanal_del_okres,
            db_date(r.kanal_del_last),
            r.kanal_order,
            r.kanal_channel_id,
            r.kanal_channel_link,
            db_datetime(r.kanal_uakt_last),
            r.kanal_uakt_okres,
            r.kanal_powiadomienia,
            r.kanal_aktualizowac,
            r.kanal_ukryty,
            r.kanal_newsvane,
            r.kanal_nowykanal,
            r.kanal_autoryzacja_user,
            sealed(r.kanal_autoryzacja_password)};
}

// Nineteen columns and nineteen ? marks. The leading space lets insert_tree_row cut at " INTO" and
// put the dialect's insert keyword in front.
const QString kInsert = QStringLiteral(
    " INSERT INTO tb_kanaltree(kanal_id,kanal_nazwa,kanal_typ,kanal_parent,kanal_nieprzeczytane,"
    "kanal_del_okres,kanal_del_last,kanal_order,kanal_channel_id,kanal_channel_link,"
    "kanal_uakt_last,kanal_uakt_okres,kanal_powiadomienia,kanal_aktualizowac,kanal_ukryty,"
    "kanal_newsvane,kanal_nowykanal,kanal_autoryzacja_user,kanal_autoryzacja_password)"
    " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");

const QString kUpdate = QStringLiteral(
    " UPDATE tb_kanaltree set kanal_nazwa=?, kanal_typ=?, kanal_parent=?,"
    " kanal_nieprzeczytane=?, kanal_del_okres=?, kanal_del_last=?, kanal_order=?,"
    " kanal_channel_link=?, kanal_aktualizowac=?, kanal_uakt_last=?, kanal_powiadomienia=?,"
    " kanal_uakt_okres=?, kanal_channel_id=?, kanal_ukryty=?, kanal_newsvane=?,"
    " kanal_nowykanal=?, kanal_autoryzacja_user=?, kanal_autoryzacja_password=?"
    " WHERE kanal_id = ?");

// The order follows kUpdate, with kanal_id last for the WHERE clause.
QVariantList update_values(const TKanalTree& r) {
    return {r.kanal_nazwa,
            r.kanal_typ,
            r.kanal_parent,
            r.kanal_nieprzeczytane,
            r.kanal_del_okres,
            db_date(r.kanal_del_last),
            r.kanal_order,
            r.kanal_channel_link,
            r.kanal_aktualizowac,
            db_datetime(r.kanal_uakt_last),
            r.kanal_powiadomienia,
            r.kanal_uakt_okres,
            r.kanal_channel_id,
            r.kanal_ukryty,
            r.kanal_newsvane,
            r.kanal_nowykanal,
            r.kanal_autoryzacja_user,
            sealed(r.kanal_autoryzacja_password),
            r.kanal_id};
}

} // namespace

// The list is cleared first; an SqlError from open_query reaches the caller. Returns the number of
// rows loaded.
int load_tree_list(QueryModule& db, QList<TKanalTree>& list, TreeRows kind) {
    list.clear();
    const Condition condition = list_condition(kind);
    QSqlQuery query = db.open_query(kColumns + condition.text, condition.values);
    while (query.next())
        list.append(read_row(query.record()));
    return list.size();
}

// record keeps its earlier contents when no row has that id or the query fails; a failure is only
// logged.
void load_tree_row(QueryModule& db, int id, TKanalTree& record) {
    try {
        QSqlQuery query = db.open_query(kColumns + QStringLiteral("WHERE kanal_id=?"), {id});
        if (query.next())
            record = read_row(query.record());
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "load_tree_row:" << error.what();
    }
}

// Fields are read by position, matching the three selected columns.
int load_notify_list(QueryModule& db, QList<TKanalTreePowiad>& list, TreeRows kind) {
    list.clear();
    const Condition condition = notify_condition(kind);
    const QList<QSqlRecord> rows = db.open_query_copy(
        QStringLiteral("SELECT kanal_id,kanal_nazwa,kanal_channel_id FROM tb_kanaltree ") +
            condition.text,
        condition.values);
    for (const QSqlRecord& row : rows)
        list.append({row.value(0).toInt(), row.value(1).toString(), row.value(2).toInt()});
    return list.size();
}

int count_new_channels(QueryModule& db) {
    const QList<QSqlRecord> rows = db.open_query_copy(
        QStringLiteral("SELECT count(*) as liczba FROM tb_kanaltree where kanal_nowykanal=?"), {1});
    // An empty result counts as 0.
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("liczba")).toInt();
}

int save_tree_row(QueryModule& db, TKanalTree& record) {
    const int parent = record.kanal_parent;
    // A row placed at the top level (parent 0) or directly under a catalog id from kFirstCatalogId
    // to kLastCatalogId is made visible and gets kanal_newsvane 1 before it is written. For
    // example, parent 0 turns a hidden row visible.
    if ((parent >= kFirstCatalogId && parent <= kLastCatalogId) || parent == 0) {
        record.kanal_ukryty = 0;
        record.kanal_newsvane = 1;
    }
    if (record.kanal_id != 0) {
        db.exec_sql(kUpdate, update_values(record));
    } else {
        // The new id is written back into record, so the caller holds it after the insert. The
        // function returns 1 in both branches.
        record.kanal_id = next_id(db, QStringLiteral("tb_kanaltree"));
        db.exec_sql(kInsert, insert_values(record));
    }
    return 1;
}

void insert_tree_row(QueryModule& db, const TKanalTree& record) {
    // Example on SQLite: " INSERT INTO tb_kanaltree(...)" becomes "INSERT OR IGNORE INTO
    // tb_kanaltree(...)". The id comes from record as given, so a row that already has that id
    // stays unchanged.
    db.exec_sql(db.dialect().insert_ignore() + kInsert.mid(kInsert.indexOf(QLatin1String(" INTO"))),
                insert_values(record));
}

void update_tree_settings(QueryModule& db, const TKanalTree& r) {
    // Only these settings change; position, kind and flags stay as stored.
    db.exec_sql_secondary(
        QStringLiteral(" UPDATE tb_kanaltree set kanal_nazwa=?, kanal_uakt_okres=?,"
                       " kanal_channel_link=?, kanal_del_okres=?, kanal_powiadomienia=?,"
                       " kanal_autoryzacja_user=?, kanal_autoryzacja_password=?"
                       " WHERE kanal_id = ?"),
        {r.kanal_nazwa, r.kanal_uakt_okres, r.kanal_channel_link, r.kanal_del_okres,
         r.kanal_powiadomienia, r.kanal_autoryzacja_user, sealed(r.kanal_autoryzacja_password),
         r.kanal_id});
}

void set_tree_channel_id(QueryModule& db, const TKanalTree& r) {
    db.exec_sql_secondary(
        QStringLiteral(" UPDATE tb_kanaltree set kanal_channel_id=? WHERE kanal_id = ?"),
        {r.kanal_channel_id, r.kanal_id});
}

// Deletes this row alone and leaves the rows below it as they are; delete_tree_subtree removes a
// whole branch.
void delete_tree_row(QueryModule& db, int id) {
    db.exec_sql(QStringLiteral("DELETE FROM tb_kanaltree where kanal_id=?"), {id});
}

void hide_tree_row(QueryModule& db, int id) {
    db.exec_sql(QStringLiteral(" UPDATE tb_kanaltree SET kanal_ukryty=? WHERE kanal_id = ?"),
                {1, id});
}

void unhide_path(QueryModule& db, int id) {
    // The seen list stops a walk through a parent loop, which moves could make.
    QList<int> seen;
    // Clears kanal_ukryty on id and on each ancestor, up to parent 0, a missing row or a row
    // already visited. For example, 12 under 7 under 0 unhides 12 and then 7.
    while (id != 0 && !seen.contains(id)) {
        seen.append(id);
        QSqlQuery query = db.open_query(
            QStringLiteral(" SELECT kanal_parent FROM tb_kanaltree WHERE kanal_id = ?"), {id});
        if (!query.next())
            return;
        const int parent = query.value(0).toInt();
        // Frees the read on this query before the update runs on the same connection.
        query.finish();
        db.exec_sql(QStringLiteral(" UPDATE tb_kanaltree SET kanal_ukryty=? WHERE kanal_id = ?"),
                    {0, id});
        id = parent;
    }
}

void move_tree_row(QueryModule& db, int id, int parent) {
    db.exec_sql(QStringLiteral(" UPDATE tb_kanaltree SET kanal_parent=? WHERE kanal_id = ?"),
                {parent, id});
}

void clear_new_channel_flags(QueryModule& db) {
    db.exec_sql_secondary(
        QStringLiteral(" UPDATE tb_kanaltree set kanal_nowykanal=? WHERE kanal_nowykanal = ?"),
        {0, 1});
}

// minutes is bound as text, and only rows of channel kind change.
void set_update_period_all(QueryModule& db, const QString& minutes) {
    db.exec_sql_secondary(
        QStringLiteral(" UPDATE tb_kanaltree set kanal_uakt_okres=? WHERE kanal_typ = ?"),
        {minutes, kKindChannel});
}

void set_last_update(QueryModule& db, int id, const QDateTime& time) {
    db.exec_sql_secondary(
        QStringLiteral(" UPDATE tb_kanaltree set kanal_uakt_last=? WHERE kanal_id = ?"),
        {db_datetime(time), id});
}

} // namespace newsvane
