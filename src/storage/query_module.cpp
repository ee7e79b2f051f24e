/*
 * Runs every statement on the primary connection of Connections, binding values by position.
 * Statements with values are prepared once and cached by their text, and the cache is emptied
 * whenever the connection is found closed, its generation changes, or the server is lost. A
 * failure whose native code says the server went away reopens the connection and runs the
 * statement a second time, never a third. Writes report -1 on failure, while reads and begin_write
 * and commit throw SqlError.
 */
#include "storage/query_module.h"

#include "integration/log.h"
#include "storage/keyword_hunter.h"
#include "storage/schema_upgrade.h"
#include "storage/sql_error.h"
#include "storage/tmp_cleanup.h"

#include <QSqlError>

#include <optional>

namespace newsvane {

namespace {

using Connection = Connections::Connection;

// An empty text is bound as an empty text: Qt would send a null QString as NULL,
// which no comparison with '' finds.
QVariant bound(const QVariant& value) {
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QStringLiteral("");
    return value;
}

void bind_all(QSqlQuery& query, const QVariantList& values) {
    // Placeholders are bound by position, so values must come in the order of the ? marks.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, bound(values[i]));
}

// The client library's codes for a server that went away (stopped, restarted,
// or the connection dropped): "server has gone away" and "lost connection".
bool connection_lost(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("2006") || code == QLatin1String("2013");
}

} // namespace

QueryModule::QueryModule(Connections& data, QueryModuleRole role) : data_(data) {
    // Only reader and maintenance clean tmp/ and upgrade the schema. Those two steps run outside
    // the try, so only the loading below has its SqlError logged and swallowed.
    const bool full = role == QueryModuleRole::reader || role == QueryModuleRole::maintenance;
    if (full) {
        clean_tmp_folder();
        upgrade_schema(*this);
    }
    try {
        // The fetcher loads only the keyword lines, and every other role loads the cached
        // channels.
        if (role == QueryModuleRole::fetcher)
            keywords_ = keyword_list(*this);
        else
            reload_cached_channels();
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "query module start:" << error.what();
    }
}

QueryModule::~QueryModule() = default;

void QueryModule::forget_statements_if_closed() {
    // Cached statements belong to the connection they were prepared on. Once it is closed or
    // reopened under a new generation they are dropped, and the current generation is recorded.
    if (!data_.ADOConnection1().isOpen() ||
        statements_generation_ != data_.generation(Connection::ADOConnection1)) {
        statements_.clear();
        statements_generation_ = data_.generation(Connection::ADOConnection1);
    }
}

// Statements are prepared once per connection and reused, so a loop of stores
// costs one round trip per statement on the server engine.
QSqlQuery& QueryModule::prepared(const QString& sql) {
    auto found = statements_.find(sql);
    if (found != statements_.end())
        return *found->second;
    auto query = std::make_unique<QSqlQuery>(data_.ADOConnection1());
    query->setForwardOnly(true);
    // The failed query is not cached. The engine's error is kept in prepare_error_ because
    // SqlError carries only text, and callers that catch it read the QSqlError from there.
    if (!query->prepare(sql)) {
        prepare_error_ = query->lastError();
        throw SqlError(sql + QStringLiteral(": ") + prepare_error_.text());
    }
    return *statements_.emplace(sql, std::move(query)).first->second;
}

int QueryModule::run(const QString& sql, const QVariantList& values, Keep keep) {
    QSqlError error;
    const int changed = run_once(sql, values, keep, error);
    // A second run happens only for a lost connection that reopened; any other failure, or a
    // success, returns the first result.
    if (changed >= 0 || !reopen_after_lost_connection(error))
        return changed;
    return run_once(sql, values, keep, error);
}

int QueryModule::run_once(const QString& sql, const QVariantList& values, Keep keep,
                          QSqlError& error) {
    try {
        std::optional<QSqlQuery> plain;
        QSqlQuery* query = nullptr;
        bool ok = false;
        // With no values the statement runs unprepared, Keep::once prepares a local query that is
        // dropped on return, and otherwise the cached prepared statement is used.
        if (values.isEmpty()) {
            query = &plain.emplace(data_.ADOConnection1());
            ok = query->exec(sql);
        } else if (keep == Keep::once) {
            query = &plain.emplace(data_.ADOConnection1());
            ok = query->prepare(sql);
            bind_all(*query, values);
            // When prepare fails the values are still bound, but exec is skipped and the prepare's
            // error is reported.
            ok = ok && query->exec();
        } else {
            query = &prepared(sql);
            bind_all(*query, values);
            ok = query->exec();
        }
        if (!ok) {
            error = query->lastError();
            qCWarning(lcStorage) << "statement failed:" << sql << error.text();
            return -1;
        }
        const int changed = query->numRowsAffected();
        // Releases the result so that a cached statement can run again.
        query->finish();
        return changed;
    } catch (const SqlError& failure) {
        qCWarning(lcStorage) << "statement failed:" << failure.what();
        error = prepare_error_;
        return -1;
    }
}

bool QueryModule::reopen_after_lost_connection(const QSqlError& error) {
    if (!connection_lost(error))
        return false;
    qCWarning(lcStorage) << "connection lost, opening it anew:" << error.text();
    // Cleared before reconnecting because the old statements refer to the lost connection. The
    // generation is read afterwards so forget_statements_if_closed does not clear again.
    statements_.clear();
    const bool reopened = data_.connect_database(Connection::ADOConnection1);
    statements_generation_ = data_.generation(Connection::ADOConnection1);
    return reopened;
}

int QueryModule::exec_sql(const QString& sql, const QVariantList& values) {
    return exec_on_primary(sql, values, Keep::prepared);
}

int QueryModule::exec_on_primary(const QString& sql, const QVariantList& values, Keep keep) {
    forget_statements_if_closed();
    if (!data_.ensure_connected(Connection::ADOConnection1))
        return -1;
    // Checked again because ensure_connected may have reopened the connection under a new
    // generation.
    forget_statements_if_closed();
    return run(sql, values, keep);
}

int QueryModule::exec_sql_once(const QString& sql, const QVariantList& values) {
    return exec_on_primary(sql, values, Keep::once);
}

int QueryModule::exec_sql_secondary(const QString& sql, const QVariantList& values) {
    // Only the gate uses ADOConnection2; the statement itself runs through exec_sql on
    // ADOConnection1.
    if (!data_.ensure_connected(Connection::ADOConnection2))
        return -1;
    return exec_sql(sql, values);
}

QSqlQuery QueryModule::open_query(const QString& sql, const QVariantList& values,
                                  bool forward_only) {
    for (int attempt = 0;; ++attempt) {
        QSqlQuery query(data_.ADOConnection1());
        query.setForwardOnly(forward_only);
        bool ok = false;
        if (values.isEmpty()) {
            ok = query.exec(sql);
        } else {
            ok = query.prepare(sql);
            bind_all(query, values);
            ok = ok && query.exec();
        }
        if (ok)
            return query;
        const QSqlError error = query.lastError();
        // The failed query is released before the connection is reopened.
        query = QSqlQuery();
        // The first failure may lead to one retry, while a second failure, or one not caused by a
        // lost connection, throws.
        if (attempt > 0 || !reopen_after_lost_connection(error))
            throw SqlError(sql + QStringLiteral(": ") + error.text());
    }
}

QList<QSqlRecord> QueryModule::open_query_copy(const QString& sql, const QVariantList& values) {
    // Returns an empty list, which looks the same as a query without rows, so count_new_items then
    // reports 0.
    if (!data_.ensure_connected(Connection::ADOConnection2))
        return {};
    forget_statements_if_closed();
    for (int attempt = 0;; ++attempt) {
        QSqlError error;
        try {
            // The gate checked ADOConnection2, but the statement comes from the cache of
            // ADOConnection1.
            QSqlQuery& query = prepared(sql);
            bind_all(query, values);
            if (query.exec()) {
                QList<QSqlRecord> rows;
                while (query.next())
                    rows.append(query.record());
                query.finish();
                return rows;
            }
            error = query.lastError();
        } catch (const SqlError&) {
            error = prepare_error_;
        }
        if (attempt > 0 || !reopen_after_lost_connection(error))
            throw SqlError(sql + QStringLiteral(": ") + error.text());
    }
}

void QueryModule::begin_write() {
    forget_statements_if_closed();
    QSqlQuery query(data_.ADOConnection1());
    if (query.exec(dialect().begin_write()))
        return;
    const QSqlError error = query.lastError();
    query = QSqlQuery();
    // Only a lost connection that reopens gets a second start of the transaction, and a failed
    // second try throws.
    if (!reopen_after_lost_connection(error))
        throw SqlError(error.text());
    QSqlQuery again(data_.ADOConnection1());
    if (!again.exec(dialect().begin_write()))
        throw SqlError(again.lastError().text());
}

void QueryModule::commit() {
    QSqlQuery query(data_.ADOConnection1());
    if (!query.exec(QStringLiteral("COMMIT")))
        throw SqlError(query.lastError().text());
}

void QueryModule::rollback() {
    QSqlQuery query(data_.ADOConnection1());
    // A failed rollback is only logged, so this never throws.
    if (!query.exec(QStringLiteral("ROLLBACK")))
        qCWarning(lcStorage) << "rollback failed:" << query.lastError().text();
}

void QueryModule::reload_cached_channels() {
    load_tree_list(*this, cached_channels_, TreeRows::visible_channels);
}

void QueryModule::update_cached_channel(const TKanalTree& channel) {
    // Every cached entry with the id is updated, and only these four fields; an id that is not
    // cached changes nothing.
    for (TKanalTree& cached : cached_channels_) {
        if (cached.kanal_id != channel.kanal_id)
            continue;
        cached.kanal_nazwa = channel.kanal_nazwa;
        cached.kanal_channel_link = channel.kanal_channel_link;
        cached.kanal_del_okres = channel.kanal_del_okres;
        cached.kanal_uakt_okres = channel.kanal_uakt_okres;
    }
}

} // namespace newsvane
