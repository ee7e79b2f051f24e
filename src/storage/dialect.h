#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// Everything that differs between the two database engines lives behind this
// object: column types, the delivered schema, the forms of INSERT that let the
// engine refuse a duplicate, DROP INDEX and the locking read of the counters.
namespace newsvane {

enum class Engine { sqlite, mysql };

class SqlDialect {
  public:
    virtual ~SqlDialect() = default;

    virtual Engine engine() const = 0;
    // Statements run right after a connection opens (journal mode ...).
    virtual QStringList session_setup() const = 0;
    // Adds what the statements need beyond SQL to a connection that just
    // opened (SQLite: the search folding function). False when that failed.
    virtual bool add_functions(const QSqlDatabase& db) const = 0;
    // The base tables and first indexes of the delivered database.
    virtual QStringList delivered_tables() const = 0;

    // Column types of the columns that the upgrades add.
    virtual QString text_type() const = 0;
    virtual QString long_text_type() const = 0;
    // The identity key column: compared exactly, letter case included.
    virtual QString uid_type() const = 0;
    // The most characters the item's short text columns (title, link, guid ...) keep;
    // 0 when they keep any length.
    virtual int short_text_limit() const = 0;
    // Appended to CREATE TABLE statements.
    virtual QString table_options() const = 0;

    // "INSERT OR IGNORE" / "INSERT IGNORE": a row that breaks a unique key is skipped.
    virtual QString insert_ignore() const = 0;
    // Rows one many-row INSERT carries at most.
    virtual int insert_batch_rows() const = 0;
    virtual QString drop_index(const QString& index, const QString& table) const = 0;
    // Starts a transaction that holds the write lock until it ends.
    virtual QString begin_write() const = 0;
    // Appended to a SELECT that reads a row it is about to update in the same transaction.
    virtual QString lock_rows_suffix() const = 0;
    // A condition: the column matches the bound LIKE pattern, letter case and
    // diacritics ignored ("lodz" and "ŁÓDŹ" find "Łódź").
    virtual QString search_like(const QString& column) const = 0;
};

const SqlDialect& dialect_for(Engine engine);

} // namespace newsvane
