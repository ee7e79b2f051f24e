/*
 * Tests how Connections and QueryModule create, open and use the database on both engines, and how
 * build_connection_string reads sys.ini. The fixture tests check the delivered tables, the fixed
 * tree rows and the upgraded schema, and that a second Connections sees the same data. They also
 * check that exec_sql returns -1 on a rejected statement while open_query throws SqlError, and
 * that text comes back unchanged. The ConnectionSettings tests use a bare TempHome and cover the
 * SQLite default, MySQL settings with a port and a protected password, the failure message for a
 * bad dbtype, and the SQLite journal and busy settings.
 */
#include "storage_fixture.h"

#include "integration/secrets.h"
#include "storage/schema_upgrade.h"
#include "storage/sql_error.h"

#include <QDir>
#include <QFileInfo>

using namespace newsvane;
using namespace newsvane::test;

class Connection : public StorageTest {};
NEWSVANE_BOTH_ENGINES(Connection);

TEST_P(Connection, CreatesTheDeliveredDatabaseAndUpgradesIt) {
    QueryModule& mod = open();
    // reported_ collects the messages passed to the failure reporter; empty means opening reported
    // no failure.
    EXPECT_TRUE(reported_.isEmpty());
    const QStringList tables = data_->ADOConnection1().tables();
    for (const char* table :
         {"tb_kanaltree", "tb_channel", "tb_item", "tb_cfg", "tb_licznik", "tb_verdb", "tb_lowca"})
        EXPECT_TRUE(tables.contains(QString::fromLatin1(table), Qt::CaseInsensitive)) << table;

    // The five fixed tree rows with their names and kinds; each is a top-level row with parent -1.
    struct Fixed {
        int id;
        const char* name;
        int kind;
    };
    for (const Fixed& row :
         {Fixed{1, "Kanały użytkownika", 4}, Fixed{2, "Zakładki", 1},
          Fixed{3, "Wyniki wyszukiwania", 1}, Fixed{4, "Start", 1}, Fixed{5, "Łowca", 1}}) {
        QSqlQuery q = mod.open_query(
            QStringLiteral("SELECT kanal_nazwa,kanal_typ,kanal_parent FROM tb_kanaltree "
                           "WHERE kanal_id=?"),
            {row.id});
        ASSERT_TRUE(q.next()) << row.id;
        EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(row.name));
        EXPECT_EQ(q.value(1).toInt(), row.kind);
        EXPECT_EQ(q.value(2).toInt(), -1);
    }
    // The tree counter already stands above 4999, so tree rows created later stay clear of the
    // fixed ids 1 to 5.
    EXPECT_GT(count(QStringLiteral("SELECT tb_nr FROM tb_licznik WHERE tb_nazwa='tb_kanaltree'")),
              4999);
    // Opening does not draw the installation id, so cfg_idinst is still empty.
    EXPECT_EQ(scalar(QStringLiteral("SELECT cfg_idinst FROM tb_cfg WHERE cfg_id=1")).toString(),
              QString());
    EXPECT_EQ(schema_version(mod), kCurrentSchemaVersion);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_lowca WHERE lowca_id=1")), 1);

    // The welcome item belongs to the welcome channel, which a tree row shows.
    QSqlQuery welcome = mod.open_query(
        QStringLiteral("SELECT item_title, chnl_title, kanal_id FROM tb_item"
                       " JOIN tb_channel ON chnl_id=item_chanel_id"
                       " JOIN tb_kanaltree ON kanal_channel_id=chnl_id WHERE item_id=1"));
    ASSERT_TRUE(welcome.next());
    EXPECT_FALSE(welcome.value(0).toString().isEmpty());
    // The welcome channel's tree row has a counter id, not a fixed one.
    EXPECT_GT(welcome.value(2).toInt(), 4999);
    EXPECT_EQ(welcome.value(1).toString(), QStringLiteral("Newsvane"));
}

TEST_P(Connection, ASecondProgramFindsTheDatabaseAsLeft) {
    open();
    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_nazwa=? WHERE kanal_id=?"),
         {QStringLiteral("Moje"), 1});
    // A second, independent Connections sees the renamed row. The six tree rows are the five fixed
    // ones plus the welcome channel's row.
    Connections second;
    QueryModule second_mod(second);
    QSqlQuery q = second_mod.open_query(QStringLiteral("SELECT kanal_nazwa FROM tb_kanaltree "
                                                       "WHERE kanal_id=1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Moje"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree")), 6);
}

TEST_P(Connection, RejectedStatementIsSwallowedAndQueriesRaise) {
    QueryModule& mod = open();
    const int items = count(QStringLiteral("SELECT count(*) FROM tb_item"));
    // exec_sql returns -1 on a rejected statement, leaves the table unchanged and reports nothing.
    // open_query and open_query_copy throw SqlError instead.
    EXPECT_EQ(mod.exec_sql(QStringLiteral("INSERT INTO tb_item(no_such_column) VALUES (?)"), {1}),
              -1);
    EXPECT_EQ(mod.exec_sql(QStringLiteral("DELETE FROM no_such_table")), -1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item")), items);
    EXPECT_THROW(mod.open_query(QStringLiteral("SELECT * FROM no_such_table")), SqlError);
    EXPECT_THROW(mod.open_query_copy(QStringLiteral("SELECT * FROM no_such_table")), SqlError);
    EXPECT_TRUE(reported_.isEmpty());
}

TEST_P(Connection, UnreachableSecondaryConnectionGivesEmptyCopiesAndSkipsStatements) {
    QueryModule& mod = open();
    // sys.ini is written after open with an unknown dbtype, so the secondary work fails. The copy
    // comes back empty, the statement returns -1, and two messages are reported, the first being
    // kConnectionFailedMessage. The already open connection still counts six rows.
    home_.write(QStringLiteral("sys.ini"), "[db]\ndbtype=2\n");
    EXPECT_TRUE(mod.open_query_copy(QStringLiteral("SELECT * FROM tb_kanaltree")).isEmpty());
    EXPECT_EQ(mod.exec_sql_secondary(QStringLiteral("DELETE FROM tb_kanaltree")), -1);
    EXPECT_EQ(reported_.size(), 2);
    EXPECT_EQ(reported_.value(0), QString::fromUtf8(kConnectionFailedMessage));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree")), 6);
}

TEST_P(Connection, TextRoundTripsExactly) {
    QueryModule& mod = open();
    // Quotes, backslashes, percent and underscore mixed with Polish letters and an emoji must come
    // back unchanged through bound parameters.
    const QString text = QStringLiteral("say \"hi\" O'Brien C:\\dir\\ 50% _x_ zażółć 😀 ✓");
    exec(QStringLiteral("UPDATE tb_channel SET chnl_title=? WHERE chnl_id=?"), {text, 1});
    EXPECT_EQ(scalar(QStringLiteral("SELECT chnl_title FROM tb_channel WHERE chnl_id=?"), {1}),
              text);
    (void)mod;
}

// With no sys.ini the parameters are valid and point to data/rssDB.sqlite under the home.
TEST(ConnectionSettings, DefaultsToTheSqliteFileInTheDataFolder) {
    TempHome home;
    const ConnectionParams params = build_connection_string();
    EXPECT_TRUE(params.valid);
    EXPECT_EQ(params.engine, Engine::sqlite);
    EXPECT_EQ(QFileInfo(params.database).absoluteFilePath(),
              QFileInfo(home.file(QStringLiteral("data/rssDB.sqlite"))).absoluteFilePath());
}

TEST(ConnectionSettings, MysqlHostMayCarryAPortAndThePasswordMayBeProtected) {
    TempHome home;
    // The protected password is read back as "sekret"; a plain one, as the second case shows, is
    // taken as it stands.
    const QString sealed = protect(QStringLiteral("sekret"));
    home.write(QStringLiteral("sys.ini"),
               QStringLiteral("[db]\ndbtype=1\nhostname=db.local:3307\ndatabase=news\nuser=u\n"
                              "password=%1\n")
                   .arg(sealed)
                   .toUtf8());
    ConnectionParams params = build_connection_string();
    EXPECT_TRUE(params.valid);
    EXPECT_EQ(params.engine, Engine::mysql);
    // "host:port" is split into host and port; without a port the port is 0.
    EXPECT_EQ(params.host, QStringLiteral("db.local"));
    EXPECT_EQ(params.port, 3307);
    EXPECT_EQ(params.database, QStringLiteral("news"));
    EXPECT_EQ(params.user, QStringLiteral("u"));
    EXPECT_EQ(params.password, QStringLiteral("sekret"));

    home.write(QStringLiteral("sys.ini"), "[db]\ndbtype=1\nhostname=db.local\npassword=plain\n");
    params = build_connection_string();
    EXPECT_EQ(params.host, QStringLiteral("db.local"));
    EXPECT_EQ(params.port, 0);
    EXPECT_EQ(params.password, QStringLiteral("plain"));
}

TEST(ConnectionSettings, UnknownOrNonNumericDbtypeFailsWithTheMessage) {
    for (const char* dbtype : {"2", "abc"}) {
        SCOPED_TRACE(::testing::Message() << "dbtype=" << dbtype);
        TempHome home;
        home.write(QStringLiteral("sys.ini"), QByteArray("[db]\ndbtype=") + dbtype + "\n");
        EXPECT_FALSE(build_connection_string().valid) << dbtype;
        QStringList reported;
        // The reporter is set through the class, so it is cleared after the block to keep it out
        // of later tests.
        Connections::set_failure_reporter(
            [&reported](const QString& message) { reported.append(message); });
        {
            Connections data;
            EXPECT_FALSE(data.ADOConnection1().isOpen());
            // Neither the opening nor ensure_connected succeeds. Together they report the failure
            // twice, and no SQLite file is created.
            EXPECT_FALSE(data.ensure_connected(Connections::Connection::ADOConnection1));
        }
        Connections::set_failure_reporter({});
        EXPECT_EQ(reported, QStringList(2, QString::fromUtf8(kConnectionFailedMessage)));
        EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("data/rssDB.sqlite"))));
    }
}

TEST(ConnectionSettings, SqliteRunsInWalModeWithABusyTimeout) {
    TempHome home;
    Connections data;
    QSqlQuery q(data.ADOConnection1());
    // Read from a fresh SQLite connection: the journal is WAL and the busy timeout is at least
    // 10000 ms.
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA busy_timeout")));
    ASSERT_TRUE(q.next());
    EXPECT_GE(q.value(0).toInt(), 10000);
}
