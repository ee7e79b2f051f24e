/*
 * Creates the delivered schema and its first rows on a database that has no tree table.
 * ensure_delivered_database runs the dialect's table statements, then insert_fixed_rows adds the
 * tree roots, the counters and the configuration row, and insert_welcome adds the welcome channel
 * and its item. Every insert uses the dialect's ignore form, so a row already present is skipped
 * instead of failing. On SQLite the whole creation runs inside one write transaction, and the tree
 * table is checked again once the lock is held.
 */
#include "storage/delivered_database.h"

#include "integration/log.h"
#include "storage/db_values.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

namespace newsvane {

namespace {

// The welcome channel: tb_channel row 1, shown under the user's channels as
// tree row 5000. The counters start after them.
constexpr int kWelcomeChannelId = 1;
constexpr int kWelcomeTreeId = 5000;
// Each counter is set one past the fixed row it follows: tree counter 5001 after tree row 5000,
// channel counter 2 after channel 1.
constexpr int kFirstTreeCounter = 5001;
constexpr int kFirstChannelCounter = 2;

// Without values the statement is executed directly; with values it is prepared and the values are
// bound by position in list order. A failure is logged with the SQL and the engine's error text
// and returned as false, not thrown.
bool run(QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery query(db);
    bool ok = values.isEmpty() ? query.exec(sql) : query.prepare(sql);
    if (ok && !values.isEmpty()) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok)
        qCWarning(lcStorage) << "delivered database:" << sql << query.lastError().text();
    return ok;
}

bool has_tree_table(const QSqlDatabase& db) {
    // The table name is matched regardless of letter case.
    return db.tables().contains(QStringLiteral("tb_kanaltree"), Qt::CaseInsensitive);
}

void insert_tree_node(QSqlDatabase& db, const SqlDialect& dialect, const QVariantList& values) {
    const QString now = db_datetime(QDateTime::currentDateTime());
    QVariantList row = values; // id, name, kind, parent, order, channel id
    // The six caller values fill the first six placeholders; the date and the date-time appended
    // here fill kanal_del_last and kanal_uakt_last, and the remaining columns take the constants
    // in the statement.
    row << db_date(QDateTime::currentDateTime()) << now;
    run(db,
        dialect.insert_ignore() +
            QStringLiteral(" INTO tb_kanaltree(kanal_id,kanal_nazwa,kanal_typ,kanal_parent,"
                           "kanal_order,kanal_channel_id,kanal_del_last,kanal_uakt_last,"
                           "kanal_nieprzeczytane,kanal_del_okres,kanal_channel_link,"
                           "kanal_aktualizowac,kanal_uakt_okres,kanal_powiadomienia,"
                           "kanal_ukryty,kanal_newsvane,kanal_autoryzacja_user,"
                           "kanal_autoryzacja_password) VALUES (?,?,?,?,?,?,?,?,0,30,'',0,60,1,"
                           "0,0,'','')"),
        row);
}

void insert_fixed_rows(QSqlDatabase& db, const SqlDialect& dialect) {
    // Rows 1 to 4 are written with parent -1 and channel 0; the welcome node has parent 1 and
    // points at channel 1.
    insert_tree_node(db, dialect, {1, QStringLiteral("Kanały użytkownika"), 4, -1, 1, 0});
    insert_tree_node(db, dialect, {2, QStringLiteral("Zakładki"), 1, -1, 2, 0});
    insert_tree_node(db, dialect, {3, QStringLiteral("Wyniki wyszukiwania"), 1, -1, 3, 0});
    insert_tree_node(db, dialect, {4, QStringLiteral("Start"), 1, -1, 0, 0});
    insert_tree_node(
        db, dialect,
        {kWelcomeTreeId, QStringLiteral("Witamy w Newsvane"), 3, 1, 0, kWelcomeChannelId});
    // The results of these inserts are not checked; a failing one is only logged by run.
    const QString ignore = dialect.insert_ignore();
    run(db, ignore + QStringLiteral(" INTO tb_licznik(tb_nazwa,tb_nr) VALUES (?,?)"),
        {QStringLiteral("tb_kanaltree"), kFirstTreeCounter});
    run(db, ignore + QStringLiteral(" INTO tb_licznik(tb_nazwa,tb_nr) VALUES (?,?)"),
        {QStringLiteral("tb_channel"), kFirstChannelCounter});
    // The installation id is left empty; get_installation_id draws and stores one when it finds it
    // empty.
    run(db, ignore + QStringLiteral(" INTO tb_cfg(cfg_id,cfg_idinst) VALUES (?,?)"),
        {1, QString()});
}

void insert_welcome(QSqlDatabase& db, const SqlDialect& dialect) {
    const QString description = QStringLiteral(
        "Newsvane to czytnik wiadomości z kanałów RSS i Atom. Dodaj kanały z katalogu albo "
        "wpisz adres kanału, ułóż je w katalogi, a Newsvane będzie w tle pobierać nowe "
        "wiadomości, zapamiętywać je w bazie danych i powiadamiać Cię o nich. Łowca "
        "wyszukuje wiadomości zawierające Twoje słowa kluczowe.");
    run(db,
        dialect.insert_ignore() +
            QStringLiteral(" INTO tb_channel(chnl_id,chnl_title,chnl_link,chnl_description,"
                           "chnl_language) VALUES (?,?,?,?,?)"),
        {kWelcomeChannelId, QStringLiteral("Newsvane"), QString(), description,
         QStringLiteral("pl")});
    const QString now = db_datetime(QDateTime::currentDateTime());
    // The welcome item is item 1 of channel 1, unread and not bookmarked, with its publication and
    // download times set to the same current time.
    run(db,
        dialect.insert_ignore() +
            QStringLiteral(" INTO tb_item(item_id,item_chanel_id,item_title,item_link,"
                           "item_guidispermalink,item_guid,item_pubdate,item_pubdate_data,"
                           "item_description,item_category,item_author,item_category_domain,"
                           "item_comments,item_source,item_source_url,item_przeczytana,"
                           "item_pobrano,item_zakladka,item_nowy) "
                           "VALUES (1,?,?,'',0,'',?,?,?,'','','','','','',0,?,0,0)"),
        {kWelcomeChannelId, QStringLiteral("Witamy w Newsvane"), now, now, description, now});
}

} // namespace

bool ensure_delivered_database(QSqlDatabase& db, const SqlDialect& dialect) {
    // A database that already has the tree table is reported ready without any statement run.
    if (has_tree_table(db))
        return true;
    // SQLite: one write transaction, so a second program starting at the same
    // moment waits and then finds the database complete.
    const bool transactional = dialect.engine() == Engine::sqlite;
    // If the write transaction cannot be started, nothing is created and false is returned.
    if (transactional && !run(db, dialect.begin_write()))
        return false;
    // On SQLite the second check sees what another program created while this one waited for the
    // lock; on MySQL the statements run without that check.
    if (!transactional || !has_tree_table(db)) {
        for (const QString& statement : dialect.delivered_tables()) {
            if (!run(db, statement)) {
                // The first failing table statement ends the creation; on SQLite the rollback
                // discards the tables already made in this run.
                if (transactional)
                    run(db, QStringLiteral("ROLLBACK"));
                return false;
            }
        }
        // The rows are written only after every table statement succeeded; their results do not
        // change the returned value.
        insert_fixed_rows(db, dialect);
        insert_welcome(db, dialect);
    }
    // On MySQL success means the tables were created; on SQLite it also needs the COMMIT to
    // succeed.
    return !transactional || run(db, QStringLiteral("COMMIT"));
}

} // namespace newsvane
