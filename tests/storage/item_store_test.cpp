/*
 * Tests item storing on each engine of the StorageTest fixture. Each test opens a database, stores
 * items with save_item in one of its modes, and reads them back by raw SQL counts or
 * load_items_by_sql. The cases cover which repeats the identity key refuses, how dates, quotes and
 * long texts change on the way in, and how the save mode decides whether a statement runs. They
 * also cover how reads join the channel row, and which rows purging and deleting leave behind. The
 * ItemStore helpers build a parsed item and look rows up by id or channel, so each test states
 * only its data and expectations.
 */
#include "storage_fixture.h"

#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/tree_store.h"

using namespace newsvane;
using namespace newsvane::test;

// Helpers shared by the tests below; they work through db(), the module the test opened.
class ItemStore : public StorageTest {
  protected:
    TItem parsed(int channel, const QString& title) {
        TItem item;
        reset_item(item);
        item.item_chanel_id = channel;
        item.item_title = title;
        item.item_link = QStringLiteral("http://127.0.0.1/") + title;
        return item;
    }
    // Stores in secondary mode and passes on save_item's answer, which is false when the item's
    // key is already stored in that channel.
    bool store(int channel, const QString& title) {
        TItem item = parsed(channel, title);
        return save_item(db(), item, SaveMode::secondary);
    }
    // Counts rows of one channel straight from tb_item, so a refused save shows as an unchanged
    // count.
    int items_of(int channel) {
        return count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=?"),
                     {channel});
    }
    // Reads one row by id; list.value(0) yields a default TItem when no row matches.
    TItem stored(int id) {
        QList<TItem> list;
        load_items_by_sql(db(), list, QStringLiteral("SELECT * FROM tb_item WHERE item_id=?"),
                          {id});
        return list.value(0);
    }
    // The highest item id, which is the row just stored as long as ids grow with each insert.
    int last_id() { return count(QStringLiteral("SELECT max(item_id) FROM tb_item")); }
};
NEWSVANE_BOTH_ENGINES(ItemStore);

// Each case stores two versions of an item; the first is stored and the second only when
// second_stored is set. The key takes the guid first, then the link, then the title. In a title,
// punctuation is dropped while letters, Cyrillic ones included, and letter case are kept. Untitled
// items with no link or guid are told apart by their descriptions.
TEST_P(ItemStore, DuplicatesAreRefusedByIdentityKey) {
    open();
    struct Version {
        const char* title;
        const char* link;
        const char* guid;
    };
    struct Case {
        const char* what;
        Version first;
        Version second;
        int second_channel; // 0: the first one's
        bool second_stored;
    };
    const Case cases[] = {
        {"the same item twice",
         {"Nowa wersja", "http://a/1", "g1"},
         {"Nowa wersja", "http://a/1", "g1"},
         0,
         false},
        {"an edited title, same guid",
         {"Pogoda", "http://a/2", "g2"},
         {"Pogoda na dziś", "http://a/2b", "g2"},
         0,
         false},
        {"a repeated title, new guid",
         {"Pogoda na dziś", "", "g3"},
         {"Pogoda na dziś", "", "g4"},
         0,
         true},
        {"no guid: the link decides",
         {"Ten sam", "http://a/5", ""},
         {"Ten sam", "http://a/6", ""},
         0,
         true},
        {"titles alone: Cyrillic letters count",
         {"Новости один", "", ""},
         {"Новости два", "", ""},
         0,
         true},
        {"titles alone: punctuation does not",
         {"Kot, pies!", "", ""},
         {"Kot pies", "", ""},
         0,
         false},
        {"titles alone: letter case does",
         {"Letter Case", "", ""},
         {"letter case", "", ""},
         0,
         true},
        {"untitled items with their own texts", {"", "", ""}, {"", "", ""}, 0, true},
        {"another channel",
         {"W dwóch", "http://a/7", "g7"},
         {"W dwóch", "http://a/7", "g7"},
         99,
         true},
    };
    // Each case moves to the next channel, 10, 11 and so on, so the counts at the end see that
    // case's rows alone.
    int channel = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int second_channel = c.second_channel == 0 ? channel : c.second_channel;
        int n = 0;
        // Stores the first version in the case's channel and the second in second_channel. n
        // numbers them 1 and 2, so the descriptions differ, which is what separates the two
        // untitled items.
        for (const auto& [v, target] : {std::pair{c.first, channel}, {c.second, second_channel}}) {
            TItem item;
            reset_item(item);
            item.item_chanel_id = target;
            item.item_title = QString::fromUtf8(v.title);
            item.item_link = QString::fromUtf8(v.link);
            item.item_guid = QString::fromUtf8(v.guid);
            item.item_description = QStringLiteral("Opis %1").arg(++n);
            const bool stored = save_item(db(), item, SaveMode::secondary);
            EXPECT_EQ(stored, n == 1 || c.second_stored) << n;
        }
        // When the second copy went to channel 99, that channel is counted too; only the last case
        // uses it.
        const int total = items_of(channel) + (second_channel == channel ? 0 : items_of(99));
        EXPECT_EQ(total, c.second_stored ? 2 : 1);
        ++channel;
    }
}

// A raw INSERT carries the same channel and key that save_item wrote for Raz, skipping the store's
// own check. The expected -1 and the count of one show the engine's unique key on channel and key
// refused it.
TEST_P(ItemStore, TheEngineRefusesACopyThatSlippedPastTheCheck) {
    QueryModule& mod = open();
    ASSERT_TRUE(store(20, QStringLiteral("Raz")));
    // Another program storing the same item at the same moment: its insert
    // reaches the engine, which keeps one row.
    EXPECT_EQ(mod.exec_sql(QStringLiteral("INSERT INTO tb_item(item_chanel_id,item_uid) "
                                          "VALUES (?,?)"),
                           {20, QStringLiteral("20http://127.0.0.1/Raz")}),
              -1);
    EXPECT_EQ(items_of(20), 1);
}

TEST_P(ItemStore, StoringFixesDatesCleansAndCutsTexts) {
    open();
    // One second back, so a storing time taken within the same second still compares as not
    // earlier.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    struct DateCase {
        const char* pubdate;
        QDateTime expected; // null: the storing time
    };
    // The pubdate text is kept as the feed gave it, while item_pubdate_data gets the parsed time.
    // A bare date gets 00:00:01 and surrounding spaces are ignored. Text that does not parse, an
    // empty one, a date far ahead and the 1999-12-31 case all take the storing time.
    const DateCase dates[] = {
        {"2008-05-17", QDateTime(QDate(2008, 5, 17), QTime(0, 0, 1))},
        {"2005-07-31 12:29:29", QDateTime(QDate(2005, 7, 31), QTime(12, 29, 29))},
        {"  2025-01-02 03:04:05  ", QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))},
        {"2199-01-02 03:04:05", QDateTime()}, // far ahead: the storing time
        {"1999-12-31 23:00:00", QDateTime()},
        {"nie data", QDateTime()},
        {"", QDateTime()},
    };
    int n = 0;
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.pubdate);
        TItem item = parsed(30, QStringLiteral("Data %1").arg(++n));
        item.item_pubdate = QString::fromLatin1(c.pubdate);
        ASSERT_TRUE(save_item(db(), item, SaveMode::primary));
        const TItem read = stored(last_id());
        EXPECT_EQ(read.item_pubdate, item.item_pubdate) << "the text is kept as the feed gave it";
        // An invalid expected time marks the fallback, checked as lying between before and one
        // second after now.
        if (c.expected.isValid()) {
            EXPECT_EQ(read.item_pubdate_data, c.expected) << c.pubdate;
        } else {
            EXPECT_GE(read.item_pubdate_data, before) << c.pubdate;
            EXPECT_LE(read.item_pubdate_data, QDateTime::currentDateTime().addSecs(1));
        }
        // item_pobrano is set at storing for every date case.
        EXPECT_GE(read.item_pobrano, before);
    }

    // In the title, double and single quotes each become a space and the ends are trimmed; the
    // description loses its HTML tags but keeps quotes and the backslash. Author, category and
    // category domain are cut from 60, 55 and 51 characters to 50.
    TItem item = parsed(31, QStringLiteral("Tytuł z \"cudzysłowem\" i 'apostrofem'"));
    item.item_description = QStringLiteral("<p>Opis z \"cytatem\" i C:\\ścieżką</p>");
    item.item_author = QString(60, QLatin1Char('a'));
    item.item_category = QString(55, QLatin1Char('k'));
    item.item_category_domain = QString(51, QLatin1Char('d'));
    ASSERT_TRUE(save_item(db(), item, SaveMode::primary));
    const TItem read = stored(last_id());
    EXPECT_EQ(read.item_title, QStringLiteral("Tytuł z  cudzysłowem  i  apostrofem"));
    EXPECT_EQ(read.item_description, QStringLiteral("Opis z \"cytatem\" i C:\\ścieżką"));
    EXPECT_EQ(read.item_author, QString(50, QLatin1Char('a')));
    EXPECT_EQ(read.item_category, QString(50, QLatin1Char('k')));
    EXPECT_EQ(read.item_category_domain, QString(50, QLatin1Char('d')));
    // With a link and no guid, the key is the channel number followed by the link: 31 plus the
    // link built from the title.
    EXPECT_EQ(scalar(QStringLiteral("SELECT item_uid FROM tb_item WHERE item_id=?"), {last_id()})
                  .toString(),
              QStringLiteral("31") + item.item_link);
}

// Mode 3 runs no statement and returns false, yet save_item still fills item_uid. Primary mode
// then inserts the row.
TEST_P(ItemStore, ModesDecideWhereAndWhetherTheStatementRuns) {
    open();
    TItem item = parsed(40, QStringLiteral("Tryb"));
    EXPECT_FALSE(save_item(db(), item, static_cast<SaveMode>(3)));
    EXPECT_EQ(items_of(40), 0);
    EXPECT_EQ(item.item_uid, QStringLiteral("40http://127.0.0.1/Tryb"))
        << "the record is prepared anyway";
    EXPECT_TRUE(save_item(db(), item, SaveMode::primary));
    EXPECT_EQ(items_of(40), 1);

    // A stored item (id set) is updated in place.
    TItem read = stored(last_id());
    read.item_uid = QStringLiteral("40http://127.0.0.1/Tryb");
    read.item_zakladka = 3;
    read.item_title = QStringLiteral("Zmieniony");
    EXPECT_TRUE(save_item(db(), read, SaveMode::primary));
    EXPECT_EQ(items_of(40), 1);
    const TItem again = stored(read.item_id);
    EXPECT_EQ(again.item_title, QStringLiteral("Zmieniony"));
    EXPECT_EQ(again.item_zakladka, 3);
}

// load_channel_items returns how many items it loaded and fills the channel title and image from
// the channel row. Given the second item's id, it loads just that item.
TEST_P(ItemStore, ReadsJoinTheChannelAndCountDuplicates) {
    QueryModule& mod = open();
    TChannel channel;
    channel.chnl_title = QStringLiteral("Kanał testowy");
    channel.chnl_image_url = QStringLiteral("http://127.0.0.1/logo.png");
    save_channel(mod, channel);
    TItem item = parsed(channel.chnl_id, QStringLiteral("Pierwsza"));
    item.item_guid = QStringLiteral("guid-1");
    item.item_guidispermalink = true;
    ASSERT_TRUE(save_item(mod, item, SaveMode::primary));
    ASSERT_TRUE(store(channel.chnl_id, QStringLiteral("Druga")));
    ASSERT_TRUE(store(555, QStringLiteral("Sierota")));

    // Item 555 has no channel row, so its channel fields come back empty.
    QList<TItem> list;
    EXPECT_EQ(load_channel_items(mod, list, channel.chnl_id, 0), 2);
    EXPECT_EQ(list.value(0).chnl_title, QStringLiteral("Kanał testowy"));
    EXPECT_EQ(list.value(0).chnl_image_url, channel.chnl_image_url);
    EXPECT_TRUE(list.value(0).item_guidispermalink);
    EXPECT_EQ(load_channel_items(mod, list, channel.chnl_id, list.value(1).item_id), 1);
    EXPECT_EQ(list.value(0).item_title, QStringLiteral("Druga"));
    EXPECT_EQ(load_channel_items(mod, list, 555, 0), 1);
    EXPECT_TRUE(list.value(0).chnl_title.isEmpty()) << "no channel row: fields stay empty";
    // An empty SQL text loads nothing and returns 0.
    EXPECT_EQ(load_items_by_sql(mod, list, QString()), 0);

    // The link and guid counts are per channel, and an empty guid counts 0. The key lookup still
    // finds channel plus guid-1 when the key is passed with spaces around it.
    EXPECT_EQ(count_items_by_link(mod, item.item_link, channel.chnl_id), 1);
    EXPECT_EQ(count_items_by_link(mod, item.item_link, 555), 0);
    EXPECT_EQ(count_items_by_guid(mod, QStringLiteral("guid-1"), channel.chnl_id), 1);
    EXPECT_EQ(count_items_by_guid(mod, QString(), channel.chnl_id), 0);
    EXPECT_EQ(
        count_items_by_uid(mod, channel.chnl_id, QStringLiteral(" %1guid-1 ").arg(channel.chnl_id)),
        1);
}

// Channel 60 keeps items for kanal_del_okres = 1. purge_old_items removes its rows downloaded
// before midnight starting yesterday, but keeps bookmarked rows however old. The deletes then
// remove rows by id and by channel, and the welcome row with id 1 stays.
TEST_P(ItemStore, DeletesAndPurgeKeepBookmarks) {
    QueryModule& mod = open();
    TKanalTree channel;
    channel.kanal_nazwa = QStringLiteral("Retencja");
    channel.kanal_parent = 1;
    channel.kanal_typ = kKindChannel;
    channel.kanal_channel_id = 60;
    channel.kanal_del_okres = 1;
    save_tree_row(mod, channel);
    const QDate today = QDate::currentDate();
    struct Row {
        const char* title;
        QDateTime downloaded;
        int bookmark;
        bool kept;
    };
    // The cutoff for a period of 1 is yesterday at 00:00:00: a row at that second stays, and one a
    // second earlier goes.
    const Row rows[] = {
        {"dzis", QDateTime(today, QTime(0, 0, 5)), 0, true},
        {"wczoraj rano", QDateTime(today.addDays(-1), QTime(0, 0, 0)), 0, true},
        {"przedwczoraj", QDateTime(today.addDays(-1), QTime(0, 0)).addSecs(-1), 0, false},
        {"stara zakladka", QDateTime(QDate(1999, 1, 1), QTime(12, 0)), 5, true},
        {"bardzo stara", QDateTime(QDate(1999, 1, 1), QTime(12, 0)), 0, false},
    };
    for (const Row& r : rows) {
        // Rows go in by raw SQL so item_pobrano can lie in the past; save_item would set it to the
        // storing time.
        exec(QStringLiteral("INSERT INTO tb_item(item_chanel_id,item_title,item_pobrano,"
                            "item_zakladka) VALUES (?,?,?,?)"),
             {60, QString::fromLatin1(r.title),
              r.downloaded.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.bookmark});
    }
    purge_old_items(mod);
    for (const Row& r : rows)
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_title=?"),
                        {QString::fromLatin1(r.title)}),
                  r.kept ? 1 : 0)
            << r.title;

    // Deletes the oldest of the three kept rows of channel 60, leaving two.
    const int first = count(QStringLiteral("SELECT min(item_id) FROM tb_item WHERE "
                                           "item_chanel_id=60"));
    delete_item(mod, first);
    EXPECT_EQ(items_of(60), 2);
    EXPECT_TRUE(delete_channel_items(mod, 60));
    EXPECT_EQ(items_of(60), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_id=1")), 1);
}
