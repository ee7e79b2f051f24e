/*
 * Tests the keyword hunter and the item search. Pure functions split and match keyword lines and
 * fold text for search. Against each engine, the tests cover storing and loading keyword lists,
 * the new and hunter flags of items, and the tb_itemseek table that build_search_table fills with
 * items matching a title text and a description text. The Hunter fixture stores items in secondary
 * mode and reads the search table's titles in item id order, so expected lists follow storing
 * order.
 */
#include "storage_fixture.h"

#include "storage/item_search.h"
#include "storage/item_store.h"
#include "storage/keyword_hunter.h"
#include "storage/search_folding.h"
#include "storage/tree_store.h"

using namespace newsvane;
using namespace newsvane::test;

// The whole text is trimmed, then split at CR LF alone: a lone LF stays inside its line, while
// inner blank lines and spaces within lines are kept. For example, "  abc\r\n def " gives "abc"
// and " def ".
TEST(KeywordList, SplitsOnCrLfKeepingLinesUntrimmed) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    const Case cases[] = {
        {"", {}},
        {"  \r\n ", {}},
        {"abc", {"abc"}},
        {"  abc\r\n def \r\n\r\nghi \r\n", {"abc", " def ", "", "ghi"}},
        {"a\nb\r\nc", {"a\nb", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_keywords(QString::fromUtf8(c.text)), c.lines) << c.text;
}

// A line that is not blank counts one hit for the title and one for the description when found in
// each. Only ASCII a-z fold case, so ŁÓDŹ misses łódź, and spaces around a line must be found as
// well.
TEST(KeywordMatch, CountsHitsInTitleAndDescriptionFoldingAsciiOnly) {
    struct Case {
        const char* line;
        const char* title;
        const char* description;
        int hits;
    };
    const Case cases[] = {
        {" abc ", "xx abc yy", "abc", 1},                             // spaces are part of the line
        {" abc ", "abc", "abc", 0},       {"ABC", "abc", "xAbCx", 2}, // a-z fold
        {"ŁÓDŹ", "łódź", "Łódź", 0},                                  // other letters match exactly
        {"łódź", "łódź", "", 1},          {"   ", "   ", "   ", 0},   // blank lines are skipped
    };
    for (const Case& c : cases)
        EXPECT_EQ(match_keywords({QString::fromUtf8(c.line)}, QString::fromUtf8(c.title),
                                 QString::fromUtf8(c.description)),
                  c.hits)
            << c.line << " / " << c.title;
    // Hits add up over lines: a and b in the title and b in the description make 3.
    EXPECT_EQ(match_keywords({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("ab"),
                             QStringLiteral("b")),
              3);
}

class Hunter : public StorageTest {
  protected:
    // Stores an item with item_nowy as given and returns its id, the highest in the table.
    int store(int channel, const QString& title, const QString& description = {}, int nowy = 0) {
        TItem item;
        reset_item(item);
        item.item_chanel_id = channel;
        item.item_title = title;
        item.item_description = description;
        item.item_nowy = nowy;
        EXPECT_TRUE(save_item(db(), item, SaveMode::secondary));
        return count(QStringLiteral("SELECT max(item_id) FROM tb_item"));
    }
    // Titles of the rows build_search_table left in tb_itemseek, in item id order.
    QStringList search_titles() {
        QSqlQuery q = db().open_query(QStringLiteral("SELECT item_title FROM tb_itemseek ORDER BY "
                                                     "item_id"));
        QStringList titles;
        while (q.next())
            titles << q.value(0).toString();
        return titles;
    }
};
NEWSVANE_BOTH_ENGINES(Hunter);

// Keywords are stored for hunter 1 with quotes intact, and keyword_list splits them into lines. A
// module opened as the fetcher has both lines in keywords(), and load_keywords for id 7 returns an
// empty string.
TEST_P(Hunter, KeywordsAreStoredAndLoadedByTheFetcher) {
    open();
    save_keywords(db(), 1, QStringLiteral("pierwsze\r\n drugie 'z' \"cytatem\"\r\n"));
    EXPECT_EQ(keyword_list(db()),
              QStringList({QStringLiteral("pierwsze"), QStringLiteral(" drugie 'z' \"cytatem\"")}));
    open(QueryModuleRole::fetcher);
    EXPECT_EQ(db().keywords().size(), 2);
    EXPECT_EQ(load_keywords(db(), 7), QString());
}

// first_new_item_node returns -100 until the newest new item belongs to a channel with a tree row.
// Channel 81 has none, so the test needs a third new item in channel 80 before it returns that
// channel's kanal_id.
TEST_P(Hunter, NewAndHunterFlags) {
    open();
    EXPECT_EQ(first_new_item_node(db()), -100);
    TKanalTree channel;
    channel.kanal_nazwa = QStringLiteral("Kanał");
    channel.kanal_parent = 1;
    channel.kanal_typ = kKindChannel;
    channel.kanal_channel_id = 80;
    save_tree_row(db(), channel);
    store(80, QStringLiteral("nowy 1"), {}, 1);
    store(81, QStringLiteral("nowy 2"), {}, 1);
    store(80, QStringLiteral("stary"), {}, 0);
    EXPECT_EQ(count_new_items(db()), 2);
    // count_new_items takes an extra SQL condition and the values bound to it.
    EXPECT_EQ(count_new_items(db(), QStringLiteral("AND tb_item.item_chanel_id=?"), {80}), 1);
    // The newest new item's channel has no tree row.
    EXPECT_EQ(first_new_item_node(db()), -100);
    store(80, QStringLiteral("nowy 3"), {}, 1);
    EXPECT_EQ(first_new_item_node(db()), channel.kanal_id);
    clear_new_flags(db());
    EXPECT_EQ(count_new_items(db()), 0);

    // Every row gets the hunter flag first, so clear_hunter_flags has rows to reset.
    exec(QStringLiteral("UPDATE tb_item SET item_lowca=1"));
    clear_hunter_flags(db());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_lowca<>0")), 0);
}

// The title text is looked for in titles and the description text in descriptions, without regard
// to letter case; an item matching either is kept. Pogoda in a description does not match a title
// search.
TEST_P(Hunter, SearchTableHoldsTheMatchingItems) {
    open();
    store(90, QStringLiteral("Pogoda na jutro"), QStringLiteral("Deszcz i wiatr"));
    store(90, QStringLiteral("Wybory"), QStringLiteral("Pogoda sprzyja głosującym"));
    store(90, QStringLiteral("Sport 100%"), QStringLiteral("Mecz O'Briena"));
    build_search_table(db(), QStringLiteral("pogoda"), {});
    EXPECT_EQ(search_titles(), QStringList({QStringLiteral("Pogoda na jutro")}));
    build_search_table(db(), QStringLiteral("Wybory"), QStringLiteral("Deszcz"));
    EXPECT_EQ(search_titles(),
              QStringList({QStringLiteral("Pogoda na jutro"), QStringLiteral("Wybory")}));
    build_search_table(db(), {}, QStringLiteral("O'Brien"));
    EXPECT_EQ(search_titles(), QStringList({QStringLiteral("Sport 100%")}));
    build_search_table(db(), QStringLiteral("0%"), {});
    EXPECT_EQ(search_titles(), QStringList({QStringLiteral("Sport 100%")}));
    // Both texts empty: an empty table, never a missing one.
    build_search_table(db(), {}, {});
    EXPECT_EQ(search_titles(), QStringList());
}

// Both engines compare as utf8mb4_general_ci does: capitals of Polish
// letters and the letters without their marks find the same items.
TEST_P(Hunter, SearchIgnoresLetterCaseAndPolishDiacritics) {
    open();
    store(90, QStringLiteral("Łódź wita wiosnę"), QStringLiteral("ŚNIEG W MAJU"));
    store(90, QStringLiteral("Żółw w ZOO"), QStringLiteral("Zażółć gęślą jaźń"));
    store(90, QStringLiteral("Lodowisko"), QStringLiteral("lód"));
    struct Case {
        const char* title;
        const char* description;
        QStringList titles;
    };
    // ó folds to o, so łodz finds Łódź; ł stays a letter of its own, so lodz finds nothing and ŁOD
    // finds Łódź rather than Lodowisko. An underscore in the text matches any one character.
    const Case cases[] = {
        {"łódź", "", {"Łódź wita wiosnę"}},
        {"ŁÓDŹ", "", {"Łódź wita wiosnę"}},
        {"łodz", "", {"Łódź wita wiosnę"}},
        {"lodz", "", {}}, // ł has no decomposition: a letter of its own
        {"", "śnieg", {"Łódź wita wiosnę"}},
        {"", "Snieg w maju", {"Łódź wita wiosnę"}},
        {"ŻÓŁW", "", {"Żółw w ZOO"}},
        {"zołw w zoo", "", {"Żółw w ZOO"}},
        {"", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ", {"Żółw w ZOO"}},
        {"", "zazołc gesla jazn", {"Żółw w ZOO"}},
        {"lod", "", {"Lodowisko"}},
        {"ŁOD", "", {"Łódź wita wiosnę"}},
        {"WIOSNE", "", {"Łódź wita wiosnę"}},
        {"ł_dź", "", {"Łódź wita wiosnę"}},
        {"xyz", "", {}},
    };
    for (const Case& c : cases) {
        build_search_table(db(), QString::fromUtf8(c.title), QString::fromUtf8(c.description));
        EXPECT_EQ(search_titles(), c.titles) << c.title << " / " << c.description;
    }
}

// The SQL function folds UTF-8 of every length as fold_for_search does.
TEST_P(Hunter, SqliteFoldingFunctionAgreesWithTheFolding) {
    // search_fold is checked only on SQLite, where it is an SQL function.
    if (GetParam() != Engine::sqlite)
        GTEST_SKIP() << "a SQLite function";
    open();
    // The texts cover two-, three- and four-byte UTF-8, capitals outside Polish, and an empty
    // string. Each must fold in SQL exactly as fold_for_search folds it.
    for (const QString& text :
         {QStringLiteral("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż AbC 100% a_b"), QStringLiteral("Ωmega ÉCOLE Ǆ €uro"),
          QStringLiteral("日本 😀 Żółw"), QString()}) {
        const QVariant folded = scalar(QStringLiteral("SELECT search_fold(?)"), {text});
        EXPECT_EQ(folded.toString(), fold_for_search(text)) << text.toStdString();
    }
}

TEST(SearchFolding, LowersAndStripsMarks) {
    // Capitals are lowered and marks dropped (Ą to a, Ó to o, Ź and Ż to z), Ł becomes ł, and
    // digits, % and _ stay.
    EXPECT_EQ(fold_for_search(QStringLiteral("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż AbC 100% a_b")),
              QStringLiteral("acełnoszz acełnoszz abc 100% a_b"));
}
