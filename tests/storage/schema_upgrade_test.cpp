/*
 * Tests the schema upgrade that runs when a QueryModule opens a database. Each test takes a
 * database back to an older state by dropping columns or indexes, changing rows and setting the
 * stored version, then reopens it. It checks that the steps after that version ran and left the
 * current schema. expect_current_schema lists what a full run must produce, and has_index asks the
 * catalog of whichever engine is tested. Opening as the fetcher does not upgrade, which the tests
 * use to show what the fetcher sees before a step.
 */
#include "storage_fixture.h"

#include "integration/server_addresses.h"
#include "integration/settings_file.h"
#include "storage/channel_health.h"
#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/schema_upgrade.h"
#include "storage/tree_store.h"

#include <QCryptographicHash>

using namespace newsvane;
using namespace newsvane::test;

class SchemaUpgrade : public StorageTest {
  protected:
    // SQLite lists indexes in sqlite_master; the other engine lists them in
    // information_schema.statistics for the current database.
    bool has_index(const QString& name) {
        if (GetParam() == Engine::sqlite)
            return count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' "
                                        "AND name=?"),
                         {name}) > 0;
        return count(QStringLiteral("SELECT count(*) FROM information_schema.statistics WHERE "
                                    "table_schema=database() AND index_name=?"),
                     {name}) > 0;
    }
    // Runs SQL on the raw connection, outside the QueryModule, for CREATE TABLE and ALTER TABLE
    // DROP COLUMN that set up an old schema.
    void raw(const QString& sql) {
        QSqlQuery query(data_->ADOConnection1());
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << query.lastError().text().toStdString();
    }
    // A full run leaves one version row, hunter 1's empty keyword row, and the fixed Łowca tree
    // entry at order 4. It also leaves the nine item indexes, not the two old ones, and the
    // welcome item's title-based key.
    void expect_current_schema() {
        EXPECT_EQ(schema_version(db()), kCurrentSchemaVersion);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_verdb")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_lowca WHERE lowca_id=1 AND "
                                       "lowca_slowaklucz=''")),
                  1);
        TKanalTree hunter;
        load_tree_row(db(), kTreeHunterId, hunter);
        EXPECT_EQ(hunter.kanal_nazwa, QStringLiteral("Łowca"));
        EXPECT_EQ(hunter.kanal_typ, kKindFixed);
        EXPECT_EQ(hunter.kanal_parent, -1);
        EXPECT_EQ(hunter.kanal_order, 4);
        for (const char* index :
             {"item_chanel_id_idx", "item_uid_idx", "item_nowy_idx", "item_title_idx",
              "item_chanel_uid_idx", "item_chanel_pobrano_idx", "item_zakladka_idx",
              "item_lowca_idx", "item_przeczytana_idx"})
            EXPECT_TRUE(has_index(QString::fromLatin1(index))) << index;
        for (const char* index : {"item_channel_id", "item_guid"})
            EXPECT_FALSE(has_index(QString::fromLatin1(index))) << index;
        // The welcome item, without guid and link, is known by its title.
        EXPECT_EQ(scalar(QStringLiteral("SELECT item_uid FROM tb_item WHERE item_id=1")).toString(),
                  QStringLiteral("1WitamywNewsvane"));
    }
};
NEWSVANE_BOTH_ENGINES(SchemaUpgrade);

// A bare connection without tb_verdb: building a default-role QueryModule runs every step.
TEST_P(SchemaUpgrade, DatabaseWithoutVersionTableReceivesEveryStep) {
    open_connection_only();
    EXPECT_FALSE(data_->ADOConnection1().tables().contains(QStringLiteral("tb_verdb")));
    query_ = std::make_unique<QueryModule>(*data_);
    expect_current_schema();
}

// An empty tb_verdb: the fetcher opens without upgrading and reads -2, then upgrade_schema brings
// the schema to the current version.
TEST_P(SchemaUpgrade, EmptyVersionTableReceivesEveryStep) {
    open_connection_only();
    raw(QStringLiteral("CREATE TABLE tb_verdb (ver_id integer primary key, ver_nbint integer)"));
    query_ = std::make_unique<QueryModule>(*data_, QueryModuleRole::fetcher);
    EXPECT_EQ(schema_version(db()), -2);
    upgrade_schema(db());
    expect_current_schema();
}

// The welcome key, the uid index and the tb_lowca rows are removed, and the version is set to 6.
// Reopening restores the key and the index but leaves tb_lowca empty, so step 5 did not run again.
TEST_P(SchemaUpgrade, VersionSixReceivesStepsSevenOnward) {
    open();
    exec(QStringLiteral("DELETE FROM tb_lowca"));
    exec(QStringLiteral("UPDATE tb_item SET item_uid=? WHERE item_id=1"), {QStringLiteral("x")});
    exec(db().dialect().drop_index(QStringLiteral("item_uid_idx"), QStringLiteral("tb_item")));
    set_schema_version(db(), 6);
    open();
    EXPECT_EQ(schema_version(db()), kCurrentSchemaVersion);
    EXPECT_EQ(scalar(QStringLiteral("SELECT item_uid FROM tb_item WHERE item_id=1")).toString(),
              QStringLiteral("1WitamywNewsvane"));
    EXPECT_TRUE(has_index(QStringLiteral("item_uid_idx")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_lowca")), 0) << "step 5 not rerun";
}

// With the unique index dropped, copies of key 70A can be inserted into channel 70. The upgrade
// from 9 keeps the lowest id of each channel and key pair, then recreates item_chanel_uid_idx.
TEST_P(SchemaUpgrade, VersionNineLosesDuplicatesAndGainsTheUniqueKey) {
    open();
    exec(db().dialect().drop_index(QStringLiteral("item_chanel_uid_idx"),
                                   QStringLiteral("tb_item")));
    // kopia and kopia 2 repeat 70A in channel 70 and go. inny kanał shares the key in channel 71
    // and stays, as do both rows with a NULL key.
    const QVariantList rows[] = {
        {70, QStringLiteral("pierwszy"), QStringLiteral("70A")},
        {70, QStringLiteral("kopia"), QStringLiteral("70A")},
        {70, QStringLiteral("inny"), QStringLiteral("70B")},
        {71, QStringLiteral("inny kanał"), QStringLiteral("70A")},
        {70, QStringLiteral("kopia 2"), QStringLiteral("70A")},
        {70, QStringLiteral("bez klucza 1"), QVariant()},
        {70, QStringLiteral("bez klucza 2"), QVariant()},
    };
    for (const QVariantList& row : rows)
        exec(QStringLiteral("INSERT INTO tb_item(item_chanel_id,item_title,item_uid) VALUES "
                            "(?,?,?)"),
             row);
    set_schema_version(db(), 9);
    open();
    EXPECT_EQ(schema_version(db()), kCurrentSchemaVersion);
    EXPECT_TRUE(has_index(QStringLiteral("item_chanel_uid_idx")));
    QSqlQuery q = db().open_query(
        QStringLiteral("SELECT item_title FROM tb_item WHERE item_chanel_id IN (70,71) ORDER BY "
                       "item_id"));
    QStringList titles;
    while (q.next())
        titles << q.value(0).toString();
    EXPECT_EQ(titles, QStringList({QStringLiteral("pierwszy"), QStringLiteral("inny"),
                                   QStringLiteral("inny kanał"), QStringLiteral("bez klucza 1"),
                                   QStringLiteral("bez klucza 2")}));
}

// The welcome item's link is taken from the WebSite address in the settings. Rerunning from
// version 2 with an empty address leaves the link as it is.
TEST_P(SchemaUpgrade, WelcomeItemPointsAtTheAddressesFromTheSettings) {
    open_connection_only();
    const QString link = QStringLiteral("http://127.0.0.1/newsvane");
    write_setting(QStringLiteral("serwer"), server_address_key(ServerAddress::WebSite), link);
    query_ = std::make_unique<QueryModule>(*data_);
    EXPECT_EQ(scalar(QStringLiteral("SELECT item_link FROM tb_item WHERE item_id=1")), link);

    // Without an address the link stays as it is.
    exec(QStringLiteral("UPDATE tb_item SET item_link=? WHERE item_id=1"), {QStringLiteral("x")});
    write_setting(QStringLiteral("serwer"), server_address_key(ServerAddress::WebSite), {});
    set_schema_version(db(), 2);
    open();
    EXPECT_EQ(scalar(QStringLiteral("SELECT item_link FROM tb_item WHERE item_id=1")),
              QStringLiteral("x"));
}

// Step 11: the validators of each channel's last download. Before it the
// fetcher (which never upgrades) reads none and its writes are refused.
TEST_P(SchemaUpgrade, VersionTenGainsTheChannelValidators) {
    open();
    for (const char* column : {"chnl_etag", "chnl_lastmodified", "chnl_validators_link"})
        raw(QStringLiteral("ALTER TABLE tb_channel DROP COLUMN ") + QString::fromLatin1(column));
    set_schema_version(db(), 10);
    const QString link = QStringLiteral("http://127.0.0.1/kanal");
    const HttpValidators validators{QStringLiteral("\"abc-1\""),
                                    QStringLiteral("Tue, 15 Dec 2026 08:00:00 GMT")};

    // The fetcher opens version 10 as it is, so saving validators stores nothing and loading
    // returns empty ones.
    open(QueryModuleRole::fetcher);
    save_validators(db(), 1, link, validators);
    EXPECT_TRUE(load_validators(db(), 1, link).empty());

    // After step 11, validators round-trip for the same channel and link and stay empty for
    // another link. Saving empty ones clears them.
    open();
    EXPECT_EQ(schema_version(db()), kCurrentSchemaVersion);
    EXPECT_TRUE(load_validators(db(), 1, link).empty()) << "nothing stored yet";
    save_validators(db(), 1, link, validators);
    EXPECT_EQ(load_validators(db(), 1, link), validators);
    EXPECT_TRUE(load_validators(db(), 1, link + QStringLiteral("/inny")).empty())
        << "validators of another address are never sent";
    save_validators(db(), 1, link, {});
    EXPECT_TRUE(load_validators(db(), 1, link).empty());
}

// Step 13: the item list's indexes, on a database of version 12 (which has none of them)
// and again on one that has them all or some.
TEST_P(SchemaUpgrade, VersionTwelveGainsTheItemListIndexes) {
    // The three list indexes are dropped and the version is set to 12; step 13 must add all three.
    open();
    const QStringList indexes{QStringLiteral("item_chanel_pobrano_idx"),
                              QStringLiteral("item_zakladka_idx"),
                              QStringLiteral("item_lowca_idx")};
    const auto drop = [&](const QString& index) {
        exec(db().dialect().drop_index(index, QStringLiteral("tb_item")));
    };
    for (const QString& index : indexes)
        drop(index);
    set_schema_version(db(), 12);
    open();
    EXPECT_EQ(schema_version(db()), kCurrentSchemaVersion);
    for (const QString& index : indexes)
        EXPECT_TRUE(has_index(index)) << index.toStdString();

    // The step runs again over all three indexes, then with item_zakladka_idx alone missing; both
    // runs must end with all three present.
    for (int dropped = 0; dropped <= 1; ++dropped) {
        if (dropped)
            drop(indexes.at(1));
        set_schema_version(db(), 12);
        open();
        EXPECT_EQ(schema_version(db()), kCurrentSchemaVersion);
        for (const QString& index : indexes)
            EXPECT_TRUE(has_index(index)) << index.toStdString() << " dropped " << dropped;
    }
    // Plans are checked on SQLite alone, through EXPLAIN QUERY PLAN.
    if (GetParam() != Engine::sqlite)
        return;
    // The plans of the bookmark, hunter and channel lists use them.
    const struct {
        QString where;
        QString index;
    } plans[] = {{QStringLiteral("item_zakladka<>0"), indexes.at(1)},
                 {QStringLiteral("item_lowca<>0"), indexes.at(2)},
                 {QStringLiteral("item_chanel_id=5 AND item_pobrano BETWEEN '2026-01-01' AND "
                                 "'2026-02-01'"),
                  indexes.at(0)}};
    for (const auto& plan : plans) {
        QSqlQuery query(data_->ADOConnection1());
        ASSERT_TRUE(query.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT item_id FROM tb_item "
                                              "WHERE ") +
                               plan.where));
        QString details;
        while (query.next())
            details += query.value(3).toString();
        EXPECT_TRUE(details.contains(plan.index)) << details.toStdString();
    }
}

// Step 14: each channel's last download outcome and the index of the unread
// counts, on a database of version 13 and again on one that has them.
TEST_P(SchemaUpgrade, VersionThirteenGainsTheDownloadOutcome) {
    // Step 14's three columns and item_przeczytana_idx are removed, and the version is set to 13.
    open();
    for (const char* column : {"chnl_pobrano_czas", "chnl_pobrano_blad", "chnl_pobrano_http"})
        raw(QStringLiteral("ALTER TABLE tb_channel DROP COLUMN ") + QString::fromLatin1(column));
    exec(db().dialect().drop_index(QStringLiteral("item_przeczytana_idx"),
                                   QStringLiteral("tb_item")));
    set_schema_version(db(), 13);
    const DownloadOutcome failed{QDateTime(QDate(2026, 12, 15), QTime(8, 30)),
                                 {DownloadProblem::http_error, 404, {}}};

    open(QueryModuleRole::fetcher);
    // Before the step, save_download_outcome returns false and the loaded time is invalid.
    EXPECT_FALSE(save_download_outcome(db(), 1, failed)) << "no columns before the step";
    EXPECT_FALSE(load_download_outcome(db(), 1).time.isValid());

    // Run 0 upgrades from the damaged state, and run 1 reruns the step over the finished schema.
    // Each run saves a 404 failure, reads it back, checks its text and the failed list, then saves
    // a later success that clears it.
    for (int run = 0; run < 2; ++run) {
        if (run)
            set_schema_version(db(), 13);
        open();
        EXPECT_EQ(schema_version(db()), kCurrentSchemaVersion);
        EXPECT_TRUE(has_index(QStringLiteral("item_przeczytana_idx"))) << run;
        EXPECT_TRUE(save_download_outcome(db(), 1, failed)) << run;
        const DownloadOutcome read = load_download_outcome(db(), 1);
        EXPECT_EQ(read.time, failed.time);
        EXPECT_EQ(read.failure, failed.failure);
        EXPECT_EQ(download_outcome_text(read),
                  QStringLiteral("Serwer odpowiedział błędem HTTP 404. (2026-12-15 08:30)"));
        EXPECT_EQ(load_failed_downloads(db()).keys(), QList<int>{1});
        EXPECT_TRUE(save_download_outcome(db(), 1, {failed.time.addSecs(60), {}}));
        EXPECT_TRUE(load_failed_downloads(db()).isEmpty()) << "a success clears the failure";
    }
    if (GetParam() != Engine::sqlite)
        return;
    // The counts read the index alone, not the rows.
    QSqlQuery query(data_->ADOConnection1());
    ASSERT_TRUE(query.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT item_chanel_id, COUNT(*) "
                                          "FROM tb_item WHERE item_przeczytana=0 GROUP BY "
                                          "item_chanel_id")));
    QString details;
    while (query.next())
        details += query.value(3).toString();
    EXPECT_TRUE(details.contains(QStringLiteral("COVERING INDEX item_przeczytana_idx")))
        << details.toStdString();
}

// Unread items per channel in one query; read ones and other channels' apart.
TEST_P(SchemaUpgrade, UnreadItemsAreCountedPerChannel) {
    open();
    // Channel 7 gets two unread items and one read, 8 one unread, and 9 only a read one. Titles
    // t0, t1 and so on come from the row count, so each item's key differs.
    for (const auto& [channel, read] : {std::pair{7, 0}, {7, 0}, {7, 1}, {8, 0}, {9, 1}}) {
        TItem item;
        reset_item(item);
        item.item_chanel_id = channel;
        item.item_title = QStringLiteral("t%1").arg(count(QStringLiteral("SELECT count(*) FROM "
                                                                         "tb_item")));
        item.item_przeczytana = read;
        ASSERT_TRUE(save_item(db(), item, SaveMode::primary));
    }
    const QHash<int, int> counts = count_unread_by_channel(db());
    EXPECT_EQ(counts.value(7), 2);
    EXPECT_EQ(counts.value(8), 1);
    // A channel with no unread items is left out of the hash rather than counted 0.
    EXPECT_FALSE(counts.contains(9));
    EXPECT_EQ(counts.value(1), 1) << "the welcome item";
}

// Step 12: keys in the current form, computed from the stored rows. Of the rows that now
// share a key the lowest id stays; a new key equal to another row's old key is written
// without tripping the unique key.
TEST_P(SchemaUpgrade, VersionElevenRecomputesTheIdentityKeys) {
    open();
    struct Row {
        int channel;
        const char* title;
        const char* link;
        const char* guid;
        const char* old_uid;
        QString new_uid; // empty: the row is deleted
    };
    // An untitled row without link or guid is keyed by the channel and the SHA-1 hex of the
    // trimmed description and the pubdate joined by a newline. The stored " Opis " thus becomes
    // Opis.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash("Opis\n2026-01-01", QCryptographicHash::Sha1).toHex());
    // Row 2 shares guid g1 with row 1 in channel 80 and is deleted as the higher id. Row 3's link
    // beats its title. Row 5's new key 81abc equals row 6's old key, which row 6 leaves for 81zz.
    const Row rows[] = {
        {80, "Pogoda na dziś", "http://a/1", "g1", "80Pogodanadzi", QStringLiteral("80g1")},
        {80, "Pogoda", "http://a/2", "g1", "80Pogoda", QString()},
        {80, "Новости", "http://a/3", "", "80", QStringLiteral("80http://a/3")},
        {80, "Wiadomość", "", "", "80Wiadomo", QStringLiteral("80Wiadomość")},
        {81, "Coś", "", "abc", "81Co", QStringLiteral("81abc")},
        {81, "abc", "", "zz", "81abc", QStringLiteral("81zz")},
        {82, "", "", "", "82", QStringLiteral("82") + digest},
    };
    QList<int> ids;
    for (const Row& row : rows) {
        exec(QStringLiteral("INSERT INTO tb_item(item_chanel_id,item_title,item_link,item_guid,"
                            "item_description,item_pubdate,item_uid) VALUES (?,?,?,?,?,?,?)"),
             {row.channel, QString::fromUtf8(row.title), QString::fromUtf8(row.link),
              QString::fromUtf8(row.guid), QStringLiteral(" Opis "), QStringLiteral("2026-01-01"),
              QString::fromUtf8(row.old_uid)});
        // Ids are kept in insert order, so each result can be matched with its row.
        ids << count(QStringLiteral("SELECT max(item_id) FROM tb_item"));
    }
    set_schema_version(db(), 11);
    open();
    EXPECT_EQ(schema_version(db()), kCurrentSchemaVersion);
    for (int i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(rows[i].title);
        const QVariant uid =
            scalar(QStringLiteral("SELECT item_uid FROM tb_item WHERE item_id=?"), {ids[i]});
        // An invalid value means no row has that id any more.
        if (rows[i].new_uid.isEmpty())
            EXPECT_FALSE(uid.isValid()) << "deleted";
        else
            EXPECT_EQ(uid.toString(), rows[i].new_uid);
    }
    EXPECT_TRUE(has_index(QStringLiteral("item_chanel_uid_idx")));
}

// Keys are computed from the texts as the engine keeps them, so the upgrade finds the key
// the store wrote, also where a column cuts a long guid or link, and the item is never
// stored twice.
TEST_P(SchemaUpgrade, StepTwelveAgreesWithTheStoreOnLongTexts) {
    open();
    // 302 characters, two of them beyond 16 bits, before any column's limit.
    const QString long_text = QStringLiteral("𠀀𠀁") + QString(150, u'ą') + QString(150, u'x');
    const struct {
        QString link;
        QString guid;
    } cases[] = {{QString(), long_text}, {QStringLiteral("http://127.0.0.1/") + long_text, {}}};
    QStringList keys;
    for (const auto& c : cases) {
        TItem item;
        reset_item(item);
        item.item_chanel_id = 90;
        item.item_title = QStringLiteral("Tytuł");
        item.item_link = c.link;
        item.item_guid = c.guid;
        ASSERT_TRUE(save_item(db(), item, SaveMode::primary));
        keys << scalar(QStringLiteral("SELECT item_uid FROM tb_item WHERE item_id=(SELECT "
                                      "max(item_id) FROM tb_item)"))
                    .toString();
        // For these long texts the store writes keys in the h: form.
        EXPECT_TRUE(keys.last().startsWith(QStringLiteral("h:"))) << keys.last().toStdString();
    }
    // Going back to version 11 reruns step 12, which must compute the same keys from the texts as
    // the engine keeps them.
    set_schema_version(db(), 11);
    open();
    QStringList upgraded;
    QSqlQuery q = db().open_query(
        QStringLiteral("SELECT item_uid FROM tb_item WHERE item_chanel_id=90 ORDER BY item_id"));
    while (q.next())
        upgraded << q.value(0).toString();
    EXPECT_EQ(upgraded, keys);
    // Storing the same items again must be refused, so the recomputed keys agree with what
    // save_item computes.
    for (const auto& c : cases) {
        TItem again;
        reset_item(again);
        again.item_chanel_id = 90;
        again.item_title = QStringLiteral("Tytuł");
        again.item_link = c.link;
        again.item_guid = c.guid;
        EXPECT_FALSE(save_item(db(), again, SaveMode::primary)) << "stored once";
    }
}
