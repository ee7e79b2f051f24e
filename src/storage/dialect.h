#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

// Everything that differs between the two database engines lives behind this
// object: column types, the delivered schema, the forms of INSERT that let the
// engine refuse a duplicate, DROP INDEX and the locking read of the counters.
namespace newsvane {

enum class Engine { sqlite, mysql };

// An index of tb_item. A flag index serves "column<>0": it is built over the
// rows whose flag is set where the engine allows that, since most rows have it
// cleared.
struct ItemIndex {
    const char* name;
    const char* columns;
    bool flag = false;
};

// The indexes of the item list's queries: a channel's items within the
// download dates, bookmarked items, the hunter's finds.
inline constexpr ItemIndex kItemListIndexes[] = {
    {"item_chanel_pobrano_idx", "item_chanel_id, item_pobrano"},
    {"item_zakladka_idx", "item_zakladka", true},
    {"item_lowca_idx", "item_lowca", true},
};

// The index of the tree's unread counts: the unread entries, grouped by channel.
inline constexpr ItemIndex kUnreadCountIndex{"item_przeczytana_idx",
                                             "item_przeczytana, item_chanel_id"};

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
    // CREATE INDEX of an index of tb_item.
    virtual QString create_item_index(const ItemIndex& index) const = 0;
    // A SELECT of one row per index of that name on tb_item (the index name bound).
    virtual QString find_item_index() const = 0;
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
