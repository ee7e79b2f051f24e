/*
 * Supplies the MySQL and MariaDB variant of SqlDialect, meaning the statement texts and limits the
 * storage code asks for when it opens a session, creates the delivered tables, inserts many rows,
 * manages item indexes and opens write transactions. The single instance is reached through
 * mysql_dialect. The value-bearing queries it builds (find_item_index, search_like) use
 * placeholders for the caller to bind.
 */
#include "storage/dialect.h"

namespace newsvane {

namespace {

// MySQL / MariaDB: InnoDB tables in utf8mb4. The identity key is compared in
// binary, so keys that differ only in letter case stay two keys.
class MysqlDialect final : public SqlDialect {
  public:
    Engine engine() const override { return Engine::mysql; }

    // Runs at session start so that the connection's text uses the same utf8mb4 character set as
    // the tables.
    QStringList session_setup() const override { return {QStringLiteral("SET NAMES utf8mb4")}; }

    QStringList delivered_tables() const override {
        // Appended to each CREATE TABLE below, so every delivered table gets InnoDB and utf8mb4.
        const QString options = table_options();
        // IF NOT EXISTS leaves existing tables and their rows untouched, so the list can run
        // against a database that already has them.
        return {
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS tb_kanaltree ("
                " kanal_id INT NOT NULL PRIMARY KEY, kanal_nazwa VARCHAR(255), kanal_typ INT,"
                " kanal_parent INT, kanal_nieprzeczytane INT, kanal_del_okres INT,"
                " kanal_del_last DATETIME, kanal_order INT, kanal_channel_link VARCHAR(255),"
                " kanal_channel_id INT, kanal_uakt_last DATETIME, kanal_uakt_okres INT,"
                " kanal_powiadomienia INT DEFAULT 1, kanal_aktualizowac INT,"
                " kanal_ukryty INT DEFAULT 0, kanal_newsvane INT DEFAULT 0,"
                " kanal_autoryzacja_user VARCHAR(255), kanal_autoryzacja_password VARCHAR(255))") +
                options,
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS tb_channel ("
                " chnl_id INT NOT NULL PRIMARY KEY, chnl_title VARCHAR(255),"
                " chnl_link VARCHAR(255), chnl_description LONGTEXT, chnl_language VARCHAR(255),"
                " chnl_copyright VARCHAR(50), chnl_lastBuildDate VARCHAR(255),"
                " chnl_image_title VARCHAR(255), chnl_image_url VARCHAR(255),"
                " chnl_image_link VARCHAR(255), chnl_image_width VARCHAR(255),"
                " chnl_image_height VARCHAR(255), chnl_image_description VARCHAR(255),"
                " chnl_generator VARCHAR(50), chnl_managingeditor VARCHAR(255),"
                " chnl_webmaster VARCHAR(255), chnl_ttl VARCHAR(255), chnl_pubdate VARCHAR(255),"
                " chnl_category VARCHAR(255), chnl_category_domain VARCHAR(255),"
                " chnl_docs VARCHAR(255), chnl_cloud_domain VARCHAR(255),"
                " chnl_cloud_port VARCHAR(255), chnl_cloud_path VARCHAR(255),"
                " chnl_cloud_registerprocedure VARCHAR(255), chnl_cloud_protocol VARCHAR(255),"
                " chnl_rating VARCHAR(255), chnl_textinput_title VARCHAR(255),"
                " chnl_textinput_description VARCHAR(255), chnl_textinput_name VARCHAR(255),"
                " chnl_textinput_link VARCHAR(255), chnl_skipHours_hour VARCHAR(255),"
                " chnl_skipDays_day VARCHAR(255), chnl_etag LONGTEXT,"
                " chnl_lastmodified VARCHAR(255), chnl_validators_link LONGTEXT,"
                " chnl_pobrano_czas DATETIME, chnl_pobrano_blad INT DEFAULT 0,"
                " chnl_pobrano_http INT DEFAULT 0)") +
                options,
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS tb_item ("
                " item_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, item_chanel_id INT,"
                " item_title VARCHAR(255), item_link VARCHAR(255),"
                " item_guidispermalink INT DEFAULT 0, item_guid VARCHAR(255),"
                " item_pubdate VARCHAR(255), item_pubdate_data DATETIME,"
                " item_description LONGTEXT, item_category VARCHAR(50), item_author VARCHAR(50),"
                " item_category_domain VARCHAR(50), item_comments VARCHAR(255),"
                " item_source VARCHAR(255), item_source_url VARCHAR(255),"
                " item_przeczytana INT DEFAULT 0, item_pobrano DATETIME,"
                " item_zakladka INT DEFAULT 0, item_nowy INT DEFAULT 0, item_notatka LONGTEXT,"
                " INDEX item_channel_id (item_chanel_id), INDEX item_guid (item_guid),"
                " INDEX item_chanel_pobrano_idx (item_chanel_id, item_pobrano),"
                " INDEX item_zakladka_idx (item_zakladka),"
                " INDEX item_przeczytana_idx (item_przeczytana, item_chanel_id))") +
                options,
            QStringLiteral("CREATE TABLE IF NOT EXISTS tb_cfg (cfg_id INT NOT NULL PRIMARY KEY,"
                           " cfg_idinst VARCHAR(255))") +
                options,
            QStringLiteral("CREATE TABLE IF NOT EXISTS tb_licznik ("
                           " tb_nazwa VARCHAR(255) NOT NULL PRIMARY KEY, tb_nr INT)") +
                options,
        };
    }

    QString text_type() const override { return QStringLiteral("VARCHAR(255)"); }
    QString long_text_type() const override { return QStringLiteral("LONGTEXT"); }

    // The binary collation makes uid comparisons, and any unique key on the column, sensitive to
    // case and accents, unlike the general collation of the other text columns.
    QString uid_type() const override {
        return QStringLiteral("VARCHAR(255) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");
    }

    // Matches the VARCHAR(255) of text_type, which is the longest value a short column takes.
    int short_text_limit() const override { return 255; }

    QString table_options() const override {
        return QStringLiteral(" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    }

    // Rows that collide with a unique key are skipped instead of failing the whole statement.
    QString insert_ignore() const override { return QStringLiteral("INSERT IGNORE"); }

    // Each statement is a round trip to the server.
    int insert_batch_rows() const override { return 200; }

    // MySQL's DROP INDEX needs the table named after ON.
    QString drop_index(const QString& index, const QString& table) const override {
        return QStringLiteral("DROP INDEX ") + index + QStringLiteral(" ON ") + table;
    }

    // A whole index: the range optimiser reads "<>0" as two ranges of it.
    // Not every server knows CREATE INDEX IF NOT EXISTS: find_item_index tells.
    QString create_item_index(const ItemIndex& index) const override {
        // %1 becomes the index name and %2 its column list, so name x with columns "a, b" gives
        // CREATE INDEX x ON tb_item(a, b).
        return QStringLiteral("CREATE INDEX %1 ON tb_item(%2)")
            .arg(QLatin1String(index.name), QLatin1String(index.columns));
    }

    // Returns a row only when an index of the bound name exists on tb_item in the current
    // database; DISTINCT folds the one row per column that a many-column index has.
    QString find_item_index() const override {
        return QStringLiteral("SELECT DISTINCT index_name FROM information_schema.statistics "
                              "WHERE table_schema=database() AND table_name='tb_item' AND "
                              "index_name=?");
    }

    QString begin_write() const override { return QStringLiteral("START TRANSACTION"); }
    // Appended to a SELECT inside a write transaction so the rows read stay locked until commit or
    // rollback.
    QString lock_rows_suffix() const override { return QStringLiteral(" FOR UPDATE"); }

    // There is nothing to register on this engine, so it always reports success.
    bool add_functions(const QSqlDatabase&) const override { return true; }

    // The tables' utf8mb4_general_ci collation ignores case and diacritics.
    QString search_like(const QString& column) const override {
        // The pattern itself is bound to the placeholder.
        return column + QStringLiteral(" LIKE ?");
    }
};

} // namespace

// A function-local static is built on the first call and the same object is returned after that;
// under C++11 its initialisation is safe across threads.
const SqlDialect& mysql_dialect() {
    static const MysqlDialect dialect;
    return dialect;
}

} // namespace newsvane
