/*
 * Tests save_new_items, which stores a list of items in one call and returns a StoreOutcome for
 * each item, against save_item, which stores them one at a time. The main test stores the same
 * mixed feed both ways into channels 10 and 20, then requires the same results, item fields and
 * stored rows. Other tests cover very large items, a refused row inside a batch, copies stored
 * meanwhile by another connection, and two worker processes storing one feed at once.
 * store_in_transaction wraps each batch in begin_write and commit.
 */
#include "storage_fixture.h"

#include "storage/item_store.h"

#include <QProcess>

using namespace newsvane;
using namespace newsvane::test;

namespace {

// The columns a stored item is compared by (the channel and the storing time
// aside).
const QString kRowColumns = QStringLiteral(
    "item_title,item_link,item_guidispermalink,item_guid,item_pubdate,item_pubdate_data,"
    "item_description,item_category,item_author,item_category_domain,item_comments,"
    "item_source,item_source_url,item_przeczytana,item_zakladka,item_lowca,item_nowy");

// The link is built from the title, so items with equal titles also have equal links.
TItem parsed(const QString& title) {
    TItem item;
    reset_item(item);
    item.item_title = title;
    item.item_link = QStringLiteral("http://127.0.0.1/") + title;
    item.item_pubdate = QStringLiteral("Tue, 15 Dec 2026 08:00:00 +0100");
    return item;
}

// Items as feeds deliver them, spread over three batches: copies inside one
// batch and across batches, items without a link whose titles differ only in
// punctuation, letters outside ASCII or letter case, quotes, markup, texts to
// cut, marks already set.
QList<TItem> mixed_items() {
    QList<TItem> items;
    // 450 items over 300 titles: "Wiadomość 0" to "Wiadomość 149" each occur twice.
    for (int i = 0; i < 450; ++i)
        items << parsed(QStringLiteral("Wiadomość %1").arg(i % 300));
    items[3].item_title = QStringLiteral("Kot, pies i \"mysz\"");
    items[4].item_title = QStringLiteral("Kot pies i mysz...");
    items[5].item_title = QStringLiteral("Zażółć gęślą");
    items[6].item_title = QStringLiteral("Zaółć gl");
    items[7].item_title = QStringLiteral("letter case");
    items[8].item_title = QStringLiteral("Letter Case");
    // Without links these six are matched by title. By the count below, the pair that differs only
    // in punctuation is stored once.
    for (int i = 3; i <= 8; ++i)
        items[i].item_link.clear(); // known by their titles
    items[9].item_description = QStringLiteral("<p>Opis <b>z</b> \"cytatem\"</p>");
    items[10].item_author = QString(60, QLatin1Char('a'));
    items[11].item_category = QString(55, QLatin1Char('k'));
    items[12].item_lowca = 1;
    items[13].item_nowy = 1;
    items[14].item_pubdate = QStringLiteral("2008-05-17");
    items[15].item_guidispermalink = true;
    items[15].item_guid = QStringLiteral("guid-15");
    return items;
}

QList<TItem> for_channel(QList<TItem> items, int channel) {
    for (TItem& item : items)
        item.item_chanel_id = channel;
    return items;
}

} // namespace

class ItemBatchStore : public StorageTest {
  protected:
    QList<QStringList> rows_of(int channel) {
        QList<QStringList> rows;
        QSqlQuery query = db().open_query(QStringLiteral("SELECT ") + kRowColumns +
                                              QStringLiteral(",item_uid FROM tb_item WHERE "
                                                             "item_chanel_id=? ORDER BY item_id"),
                                          {channel});
        while (query.next()) {
            QStringList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i).toString();
            // The uid begins with the channel number; cutting it off lets rows of different
            // channels compare equal.
            row.last() = row.last().mid(QString::number(channel).size()); // the uid's channel
            rows << row;
        }
        return rows;
    }
    std::vector<StoreOutcome> store_in_transaction(QList<TItem>& items) {
        db().begin_write();
        // save_new_items writes fields such as the uid and parsed date back into items, which the
        // first test compares with the one-by-one run.
        std::vector<StoreOutcome> outcomes = save_new_items(db(), items);
        db().commit();
        return outcomes;
    }
    int items_of(int channel) {
        return count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=?"),
                     {channel});
    }
};
NEWSVANE_BOTH_ENGINES(ItemBatchStore);

TEST_P(ItemBatchStore, StoresWhatItemByItemStores) {
    open();
    // Some items are held already before either run.
    for (const int channel : {10, 20}) {
        TItem held = parsed(QStringLiteral("Wiadomość 7"));
        held.item_chanel_id = channel;
        // "Wiadomość 7" is already held in both channels, so both runs treat it as a duplicate.
        ASSERT_TRUE(save_item(db(), held, SaveMode::primary));
    }
    const QList<TItem> items = mixed_items();
    QList<TItem> one_by_one = for_channel(items, 10);
    QList<TItem> batched = for_channel(items, 20);
    QList<bool> single_results;
    for (TItem& item : one_by_one)
        single_results << save_item(db(), item, SaveMode::primary);
    const std::vector<StoreOutcome> outcomes = store_in_transaction(batched);

    ASSERT_EQ(outcomes.size(), size_t(batched.size()));
    for (qsizetype i = 0; i < batched.size(); ++i) {
        SCOPED_TRACE(i);
        // The batch reports stored exactly where save_item returned true, and it refuses nothing.
        EXPECT_EQ(outcomes[size_t(i)] == StoreOutcome::stored, single_results[i]);
        EXPECT_NE(outcomes[size_t(i)], StoreOutcome::refused);
        const TItem& a = one_by_one[i];
        const TItem& b = batched[i];
        EXPECT_EQ(b.item_title, a.item_title);
        EXPECT_EQ(b.item_description, a.item_description);
        EXPECT_EQ(b.item_author, a.item_author);
        EXPECT_EQ(b.item_category, a.item_category);
        EXPECT_EQ(b.item_pubdate_data, a.item_pubdate_data);
        // Channels 10 and 20 both have two digits, so mid(2) drops the channel part of the uid.
        EXPECT_EQ(b.item_uid.mid(2), a.item_uid.mid(2));
    }
    // 300 links, one guid and five titles (two differ only in punctuation);
    // one link was held before.
    EXPECT_EQ(std::count(single_results.begin(), single_results.end(), true), 305);
    EXPECT_EQ(rows_of(20), rows_of(10));
    // The 305 new items plus the one held before.
    EXPECT_EQ(items_of(20), 306);
}

TEST_P(ItemBatchStore, LargeItemsAreSplitAcrossStatements) {
    open();
    QList<TItem> items;
    for (int i = 0; i < 6; ++i) {
        items << parsed(QStringLiteral("Duża %1").arg(i));
        items.last().item_chanel_id = 30;
        // Six items, each with a description of 300 × 1024 'ż'; all are stored, and the last is
        // read back whole.
        items.last().item_description = QString(300 * 1024, QChar(u'ż'));
    }
    const std::vector<StoreOutcome> outcomes = store_in_transaction(items);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), StoreOutcome::stored), 6);
    EXPECT_EQ(items_of(30), 6);
    EXPECT_EQ(scalar(QStringLiteral("SELECT item_description FROM tb_item WHERE item_title=?"),
                     {QStringLiteral("Duża 5")})
                  .toString(),
              items[5].item_description);
}

// A row the engine refuses (here a trigger) costs only itself: the rest of its
// batch is stored item by item.
TEST_P(ItemBatchStore, ARefusedBatchIsStoredItemByItem) {
    open();
    // The trigger differs by engine; each aborts an insert only for the title "Odrzucona".
    if (GetParam() == Engine::sqlite)
        exec(QStringLiteral("CREATE TRIGGER odrzuc BEFORE INSERT ON tb_item"
                            " WHEN NEW.item_title = 'Odrzucona'"
                            " BEGIN SELECT RAISE(ABORT, 'odrzucona'); END"));
    else
        exec(QStringLiteral("CREATE TRIGGER odrzuc BEFORE INSERT ON tb_item FOR EACH ROW"
                            " BEGIN IF NEW.item_title = 'Odrzucona' THEN"
                            " SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'odrzucona';"
                            " END IF; END"));
    QList<TItem> items =
        for_channel({parsed(QStringLiteral("Pierwsza")), parsed(QStringLiteral("Odrzucona")),
                     parsed(QStringLiteral("Druga")), parsed(QStringLiteral("Pierwsza"))},
                    40);
    const std::vector<StoreOutcome> outcomes = store_in_transaction(items);
    // Only the refused item fails; the others are still stored, and the repeated "Pierwsza" is a
    // duplicate of the first, leaving two rows.
    const std::vector<StoreOutcome> expected{StoreOutcome::stored, StoreOutcome::refused,
                                             StoreOutcome::stored, StoreOutcome::duplicate};
    EXPECT_EQ(outcomes, expected);
    EXPECT_EQ(items_of(40), 2);
}

// Another program stores some of the same items after this transaction has
// read which are stored: the unique key skips them, and they count as
// duplicates here. SQLite's write transaction keeps other writers out.
TEST_P(ItemBatchStore, CopiesStoredMeanwhileByAnotherConnectionAreDuplicates) {
    if (GetParam() == Engine::sqlite)
        GTEST_SKIP() << "a SQLite write transaction excludes other writers";
    open();
    Connections other_data;
    QueryModule other(other_data, QueryModuleRole::fetcher);
    // This transaction reads first, then the other connection stores two items. Our batch meets
    // them through the unique key, so they are reported as duplicates and three rows remain.
    db().begin_write();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=50")), 0);
    QList<TItem> theirs =
        for_channel({parsed(QStringLiteral("Wspólna 1")), parsed(QStringLiteral("Wspólna 2"))}, 50);
    EXPECT_EQ(save_new_items(other, theirs)[0], StoreOutcome::stored);

    QList<TItem> ours =
        for_channel({parsed(QStringLiteral("Wspólna 1")), parsed(QStringLiteral("Własna")),
                     parsed(QStringLiteral("Wspólna 2"))},
                    50);
    const std::vector<StoreOutcome> outcomes = save_new_items(db(), ours);
    db().commit();
    const std::vector<StoreOutcome> expected{StoreOutcome::duplicate, StoreOutcome::stored,
                                             StoreOutcome::duplicate};
    EXPECT_EQ(outcomes, expected);
    EXPECT_EQ(items_of(50), 3);
}

// Two fetchers storing the same feed at the same moment: every item is stored
// once, and exactly one of them reports it stored.
TEST_P(ItemBatchStore, TwoProcessesStoreEachItemOnce) {
    open();
    constexpr int kItems = 500;
    QList<QProcess*> workers;
    for (int i = 0; i < 2; ++i) {
        auto* worker = new QProcess;
        // Both workers store the same 500 items into channel 60; each prints the index of every
        // item it stored.
        worker->start(QStringLiteral(NEWSVANE_ITEM_BATCH_WORKER),
                      {QStringLiteral("60"), QString::number(kItems)});
        workers << worker;
    }
    // stored_by counts, for each item index, how many workers reported storing it; every count
    // must be exactly 1.
    QList<int> stored_by(kItems, 0);
    for (QProcess* worker : workers) {
        ASSERT_TRUE(worker->waitForFinished(120000));
        EXPECT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
        const QStringList lines =
            QString::fromLatin1(worker->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines)
            ++stored_by[line.toInt()];
        delete worker;
    }
    EXPECT_EQ(stored_by, QList<int>(kItems, 1));
    EXPECT_EQ(items_of(60), kItems);
}
