/*
 * Exercises ItemListModel directly against a StorageTest database, each TEST_P once per engine.
 * The fixture empties tb_item, inserts rows for one channel in a single transaction, and lists
 * them through channel_query() with a sort clause. One test reads more rows than the page cache
 * holds, walking from last to first, and checks read and bookmark marks, ticks and a row deleted
 * after listing. Another checks the quick filter's prefix matching, including case, letters with
 * marks, literal wildcards and the description field. A third checks how like_prefix_pattern
 * escapes.
 */
#include "reader/item_list_model.h"
#include "storage/db_values.h"
#include "storage/storage_fixture.h"

#include <QDateTime>

using namespace newsvane;
using namespace newsvane::test;

namespace {

// Channel id given to every stored row and bound by channel_query(), so the list holds exactly
// what store() wrote.
constexpr int kChannel = 77;

// The item list model on its own, over a database of either engine.
class ItemListModelTest : public StorageTest {
  protected:
    // The base SetUp must run before open(), and the DELETE after it, so each test starts from an
    // empty tb_item.
    void SetUp() override {
        StorageTest::SetUp();
        open();
        exec("DELETE FROM tb_item");
    }
    // Stores items with these titles and descriptions in one transaction.
    void store(const QStringList& titles, const QStringList& descriptions = {}) {
        // The inserts share one write transaction ended by commit() below; a test with thousands
        // of rows depends on that.
        db().begin_write();
        for (int i = 0; i < titles.size(); ++i) {
            // The title also serves as item_uid. When descriptions is shorter than titles,
            // QStringList::value returns an empty QString for the missing index.
            db().exec_sql("INSERT INTO tb_item(item_chanel_id,item_title,item_description,"
                          "item_uid,item_pobrano,item_pubdate_data) VALUES (?,?,?,?,?,?)",
                          {kChannel, titles[i], descriptions.value(i), titles[i],
                           db_datetime(QDateTime::currentDateTime()),
                           db_datetime(QDateTime::currentDateTime())});
        }
        db().commit();
    }
    // The where text and its trailing space match what base_item_query gives a channel node, with
    // kChannel bound to the one placeholder.
    ItemQuery channel_query() const { return ItemQuery{"item_chanel_id=? ", {kChannel}}; }
    // Reads every row through item(), so each call also goes through the model's paging.
    QStringList titles(const ItemListModel& model) {
        QStringList result;
        for (int row = 0; row < model.rowCount(); ++row)
            result << model.item(row).item_title;
        return result;
    }
    // The SELECT names a single column, and the test uses count() to read that column's value: for
    // example 2 after set_bookmark(1, 2).
    int stored_flag(const char* column, int item_id) {
        return count(QStringLiteral("SELECT ") + QLatin1String(column) +
                         QStringLiteral(" FROM tb_item WHERE item_id=?"),
                     {item_id});
    }
};
// Instantiates every TEST_P of this fixture for both database engines.
NEWSVANE_BOTH_ENGINES(ItemListModelTest);

// Enough rows that pages are read on demand and some leave memory again.
TEST_P(ItemListModelTest, RowsAreReadByPageInListOrder) {
    // One full page beyond kPageRows * kCachedPages, plus a partial page of 7 rows. The whole list
    // cannot stay cached, and the last page is short.
    const int total = ItemListModel::kPageRows * (ItemListModel::kCachedPages + 1) + 7;
    QStringList names;
    for (int i = 0; i < total; ++i)
        names << QStringLiteral("Wiadomość %1").arg(i, 5, 10, QLatin1Char('0'));
    store(names);
    ItemListModel model(db());
    // Sorted DESC, so row r holds names[total - 1 - r]. That is why expected is the reversed list.
    model.list(channel_query(), " order by item_title DESC ");
    ASSERT_EQ(model.rowCount(), total);
    QStringList expected = names;
    std::reverse(expected.begin(), expected.end());
    // From the last row back to the first, so pages are both read and dropped.
    for (int row = total - 1; row >= 0; --row) {
        // item() and data() with DisplayRole on the title column must agree for every row.
        ASSERT_EQ(model.item(row).item_title, expected[row]) << row;
        ASSERT_EQ(model.data(model.index(row, kColumnTitle), Qt::DisplayRole).toString(),
                  expected[row]);
    }
    // row_of maps an item id back to its row in the current list.
    EXPECT_EQ(model.row_of(model.item(total - 3).item_id), total - 3);

    // Marks on a row whose page is not in memory, and on one whose page is.
    model.list(channel_query(), " order by item_title ");
    const int far = total - 2;
    // set_read and set_bookmark return true, and they change both the model's row and the stored
    // column.
    ASSERT_TRUE(model.set_read(far, 1));
    ASSERT_TRUE(model.set_bookmark(far, 3));
    EXPECT_EQ(model.item(far).item_przeczytana, 1);
    EXPECT_EQ(model.item(far).item_zakladka, 3);
    EXPECT_EQ(stored_flag("item_przeczytana", model.item(far).item_id), 1);
    // store() never sets item_zakladka, so it starts at 0.
    EXPECT_EQ(model.item(1).item_zakladka, 0);
    ASSERT_TRUE(model.set_bookmark(1, 2));
    EXPECT_EQ(model.item(1).item_zakladka, 2) << "the page in memory follows the mark";
    EXPECT_EQ(stored_flag("item_zakladka", model.item(1).item_id), 2);

    model.set_ticked(far, true);
    model.set_ticked(3, true);
    // ticked_rows comes back in row order, not in tick order: far was ticked first but is listed
    // after 3.
    EXPECT_EQ(model.ticked_rows(), (QList<int>{3, far}));
    // tick_all(true) ticks every row, so the count equals total.
    model.tick_all(true);
    EXPECT_EQ(model.ticked_rows().size(), total);
    model.list(channel_query(), " order by item_title ");
    EXPECT_TRUE(model.ticked_rows().isEmpty()) << "a new list starts without ticks";

    // A row deleted after the list was read still has its place.
    exec("DELETE FROM tb_item WHERE item_title=?", {names.last()});
    // The row count was fixed when the list was read. The deleted last row still exists but yields
    // an empty title, and its neighbour is unaffected.
    EXPECT_EQ(model.item(total - 1).item_title, QString());
    EXPECT_EQ(model.item(total - 2).item_title, names[total - 2]);
}

TEST_P(ItemListModelTest, QuickFilterMatchesBeginningsInTheDatabase) {
    // The names cover the cases below: letters with marks in both cases, a literal %, _ and !, and
    // an apostrophe.
    const QStringList names{"Żółw morski", "żółty liść", "Zorza",   "50% taniej", "50 procent",
                            "a_b",         "axb",        "O'Brien", "Uwaga! x",   "Uwaga x"};
    // Only the first two items have descriptions, so the description cases can match only those.
    const QStringList descriptions{"Opis żółwia", "drugi opis", "", "", "", "", "", "", "", ""};
    store(names, descriptions);
    ItemListModel model(db());
    const struct {
        FilterField field;
        QString text;
        QStringList rows;
    } cases[] = {
        {FilterField::title, "ŻÓŁ", {"Żółw morski", "żółty liść"}},
        {FilterField::title, "  zoł ", {"Żółw morski", "żółty liść"}},
        {FilterField::title, "zorza", {"Zorza"}},
        {FilterField::title, "50%", {"50% taniej"}},
        {FilterField::title, "a_", {"a_b"}},
        {FilterField::title, "o'b", {"O'Brien"}},
        {FilterField::title, "uwaga!", {"Uwaga! x"}},
        {FilterField::title, "morski", {}},
        {FilterField::description, "OPIS Ż", {"Żółw morski"}},
        {FilterField::description, "drugi", {"żółty liść"}},
        {FilterField::title, "", names},
    };
    // Listed once. Each set_filter below then replaces the previous filter and narrows the same
    // list again. The last case, with empty text, returns every row in item_id order.
    model.list(channel_query(), " order by item_id ");
    for (const auto& c : cases) {
        model.set_filter(c.field, c.text);
        EXPECT_EQ(titles(model), c.rows) << c.text.toStdString();
    }

    // A filter set before list() still applies to the new list. "50" matches both "50% taniej" and
    // "50 procent".
    model.set_filter(FilterField::title, "50");
    model.list(channel_query(), " order by item_id ");
    EXPECT_EQ(titles(model), (QStringList{"50% taniej", "50 procent"}))
        << "a new list keeps the filter";
    // leading_items counts from the unfiltered list, so it returns 3 items whose first is the
    // first stored name.
    EXPECT_EQ(model.leading_items(3).size(), 3) << "the document rows ignore the filter";
    EXPECT_EQ(model.leading_items(3).first().item_title, names.first());
}

TEST(LikePrefixPattern, EscapesTheTextsOwnWildcards) {
    EXPECT_EQ(like_prefix_pattern("abc"), "abc%");
    // Each %, _ and ! in the text gets a ! before it, then one trailing % is added: "50%_!x"
    // becomes "50!%!_!!x%".
    EXPECT_EQ(like_prefix_pattern("50%_!x"), "50!%!_!!x%");
}

} // namespace
