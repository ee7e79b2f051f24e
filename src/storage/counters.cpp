/*
 * Hands out per-table ids from the rows of tb_licznik and keeps the installation id in tb_cfg.
 * next_id first makes sure a counter row exists. Inside a write transaction it then reads the
 * number with the dialect's row-lock suffix, stores the number plus one and returns the number it
 * read. Any SqlError rolls the transaction back and is rethrown to the caller.
 */
#include "storage/counters.h"

#include "integration/log.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QRandomGenerator>
#include <QSqlRecord>

namespace newsvane {

namespace {

// Installation ids are drawn from 0 up to but not including this limit.
constexpr int kInstallationIdLimit = 7000000;

int allocate(QueryModule& db, const QString& table) {
    QSqlQuery query =
        db.open_query(QStringLiteral("SELECT tb_nr FROM tb_licznik WHERE tb_nazwa = ?") +
                          db.dialect().lock_rows_suffix(),
                      {table});
    // Throwing here reaches next_id's handler, which rolls back.
    if (!query.next())
        throw SqlError(QStringLiteral("no counter row for ") + table);
    const int id = query.value(0).toInt();
    // The select is finished before the update runs on the same row.
    query.finish();
    QSqlQuery update = db.open_query(
        QStringLiteral("UPDATE tb_licznik SET tb_nr=? WHERE tb_nazwa = ?"), {id + 1, table});
    // For example, a stored tb_nr of 5 returns 5 and stores 6; a row just created with 1 yields 1
    // as the first id.
    return id;
}

} // namespace

int next_id(QueryModule& db, const QString& table) {
    // The row is made first, in its own statement: inside the locking
    // transaction a shared lock taken by the insert would let two programs
    // deadlock on the same row.
    db.exec_sql(db.dialect().insert_ignore() +
                    QStringLiteral(" INTO tb_licznik(tb_nazwa,tb_nr) VALUES (?,?)"),
                {table, 1});
    db.begin_write();
    try {
        const int id = allocate(db, table);
        db.commit();
        return id;
    } catch (const SqlError&) {
        db.rollback();
        throw;
    }
}

QString get_installation_id(QueryModule& db) {
    QString id;
    try {
        QSqlQuery query = db.open_query(QStringLiteral("SELECT cfg_idinst from tb_cfg "));
        // When several rows exist, the last row's value wins.
        while (query.next())
            id = query.value(0).toString();
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "installation id:" << error.what();
        // A failed read returns empty without generating a new id.
        return {};
    }
    if (!id.trimmed().isEmpty())
        return id.trimmed();
    id = QString::number(QRandomGenerator::global()->bounded(kInstallationIdLimit));
    // Written to row cfg_id 1, and the new id is returned whether or not the update succeeded.
    db.exec_sql(QStringLiteral(" UPDATE tb_cfg SET cfg_idinst=? where cfg_id=?"), {id, 1});
    return id;
}

} // namespace newsvane
