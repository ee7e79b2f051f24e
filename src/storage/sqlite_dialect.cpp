#include "storage/dialect.h"

#include "storage/search_folding.h"

namespace newsvane {

namespace {

// SQLite: dates are stored as "yyyy-MM-dd HH:mm:ss" texts, which compare in
// time order; WAL lets readers go on while another program writes.
class SqliteDialect final : public SqlDialect {
  public:
    Engine engine() const override { return Engine::sqlite; }

    // Each entry is a statement of its own, run for a new session; WAL is a setting of the
    // database file, so setting it again on a file that already has it changes nothing.
    QStringList session_setup() const override {
        return {QStringLiteral("PRAGMA journal_mode=WAL")};
    }

    // Every statement uses IF NOT EXISTS, so running the list on a database that already has these
    // tables or indexes leaves them as they are. tb_item must be created before the index
    // statements that follow it. The last three indexes come from create_item_index, so they carry
    // the same names that has_item_index in the schema upgrade later looks for.
    QStringList delivered_tables() const override {
        return {
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS tb_kanaltree ("
                " kanal_id INTEGER PRIMARY KEY, kanal_nazwa TEXT, kanal_typ INTEGER,"
                " kanal_parent INTEGER, kanal_nieprzeczytane INTEGER, kanal_del_okres INTEGER,"
                " kanal_del_last DATETIME, kanal_order INTEGER, kanal_channel_link TEXT,"
                " kanal_channel_id INTEGER, kanal_uakt_last DATETIME, kanal_uakt_okres INTEGER,"
                " kanal_powiadomienia INTEGER DEFAULT 1, kanal_aktualizowac INTEGER,"
                " kanal_ukryty INTEGER DEFAULT 0, kanal_newsvane INTEGER DEFAULT 0,"
                " kanal_autoryzacja_user TEXT, kanal_autoryzacja_password TEXT)"),
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS tb_channel ("
                " chnl_id INTEGER PRIMARY KEY, chnl_title TEXT, chnl_link TEXT,"
                " chnl_description TEXT, chnl_language TEXT, chnl_copyright TEXT,"
                " chnl_lastBuildDate TEXT, chnl_image_title TEXT, chnl_image_url TEXT,"
                " chnl_image_link TEXT, chnl_image_width TEXT, chnl_image_height TEXT,"
                " chnl_image_description TEXT, chnl_generator TEXT, chnl_managingeditor TEXT,"
                " chnl_webmaster TEXT, chnl_ttl TEXT, chnl_pubdate TEXT, chnl_category TEXT,"
                " chnl_category_domain TEXT, chnl_docs TEXT, chnl_cloud_domain TEXT,"
                " chnl_cloud_port TEXT, chnl_cloud_path TEXT, chnl_cloud_registerprocedure TEXT,"
                " chnl_cloud_protocol TEXT, chnl_rating TEXT, chnl_textinput_title TEXT,"
                " chnl_textinput_description TEXT, chnl_textinput_name TEXT,"
                " chnl_textinput_link TEXT, chnl_skipHours_hour TEXT, chnl_skipDays_day TEXT,"
                " chnl_etag TEXT, chnl_lastmodified TEXT, chnl_validators_link TEXT,"
                " chnl_pobrano_czas DATETIME, chnl_pobrano_blad INTEGER DEFAULT 0,"
                " chnl_pobrano_http INTEGER DEFAULT 0)"),
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS tb_item ("
                " item_id INTEGER PRIMARY KEY AUTOINCREMENT, item_chanel_id INTEGER,"
                " item_title TEXT, item_link TEXT, item_guidispermalink INTEGER DEFAULT 0,"
                " item_guid TEXT, item_pubdate TEXT, item_pubdate_data DATETIME,"
                " item_description TEXT, item_category TEXT, item_author TEXT,"
                " item_category_domain TEXT, item_comments TEXT, item_source TEXT,"
                " item_source_url TEXT, item_przeczytana INTEGER DEFAULT 0,"
                " item_pobrano DATETIME, item_zakladka INTEGER DEFAULT 0,"
                " item_nowy INTEGER DEFAULT 0, item_notatka TEXT)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS item_channel_id ON tb_item(item_chanel_id)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS item_guid ON tb_item(item_guid)"),
            create_item_index(kItemListIndexes[0]),
            create_item_index(kItemListIndexes[1]),
            create_item_index(kUnreadCountIndex),
            QStringLiteral("CREATE TABLE IF NOT EXISTS tb_cfg (cfg_id INTEGER PRIMARY KEY,"
                           " cfg_idinst TEXT)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS tb_licznik (tb_nazwa TEXT PRIMARY KEY,"
                           " tb_nr INTEGER)"),
        };
    }

    QString text_type() const override { return QStringLiteral("TEXT"); }
    QString long_text_type() const override { return QStringLiteral("TEXT"); }
    QString uid_type() const override { return QStringLiteral("TEXT"); }
    int short_text_limit() const override { return 0; }
    // Nothing is appended after a CREATE TABLE; upgrade steps 1 and 5 append this text directly
    // after the closing parenthesis.
    QString table_options() const override { return {}; }
    // A row that would break a primary or unique key is skipped instead of failing the statement;
    // insert_tree_row puts this in front of the INTO part of its insert, so a tree row whose id
    // already exists stays as it was.
    QString insert_ignore() const override { return QStringLiteral("INSERT OR IGNORE"); }

    // No round trips to save, and Qt hands SQLite every "?" as a named
    // parameter, whose lookup grows with the square of their number.
    int insert_batch_rows() const override { return 10; }

    // The table argument is not used, since SQLite takes the index name alone. Without IF EXISTS
    // the statement fails on a database that lacks the index.
    QString drop_index(const QString& index, const QString&) const override {
        return QStringLiteral("DROP INDEX ") + index;
    }

    // A partial index: SQLite uses no index for "<>", but one over the
    // flagged rows alone serves a query that asks for the same condition.
    QString create_item_index(const ItemIndex& index) const override {
        // Example: name "n", columns "c" and a set flag give "CREATE INDEX IF NOT EXISTS n ON
        // tb_item(c) WHERE c<>0"; without the flag the WHERE clause is left off.
        QString sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON tb_item(%2)")
                          .arg(QLatin1String(index.name), QLatin1String(index.columns));
        if (index.flag)
            sql += QStringLiteral(" WHERE %1<>0").arg(QLatin1String(index.columns));
        return sql;
    }

    // Yields a row only when tb_item has an index of that name; has_item_index counts any row as a
    // match.
    QString find_item_index() const override {
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND "
                              "tbl_name='tb_item' AND name=?");
    }

    // IMMEDIATE takes the write lock at BEGIN, so a busy database makes the transaction wait or
    // fail at the start rather than partway through its statements.
    QString begin_write() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    // SQLite has no row locks, so a query that asks to lock its rows gets nothing appended.
    QString lock_rows_suffix() const override { return {}; }

    // Returns false when db is not an open SQLite connection or registration fails; search_like
    // relies on this having succeeded on the same connection.
    bool add_functions(const QSqlDatabase& db) const override {
        return register_search_folding(db);
    }

    // LIKE folds only a to z here: both sides go through the folding function.
    QString search_like(const QString& column) const override {
        const QString fold = QString::fromLatin1(kSearchFoldFunction);
        // Example: column item_title gives "search_fold(item_title) LIKE search_fold(?)". The
        // bound pattern is folded as well, so "%Łódź%" becomes "%łodz%", while the wildcards pass
        // through unchanged.
        return QStringLiteral("%1(%2) LIKE %1(?)").arg(fold, column);
    }
};

} // namespace

// A function-local static, built on the first call; every caller gets the same object, which holds
// no state.
const SqlDialect& sqlite_dialect() {
    static const SqliteDialect dialect;
    return dialect;
}

} // namespace newsvane
