/*
 * Tests the reader's item list: first the pure helpers that build a node's item query, select
 * text, sort clauses and sort markers, then the full window through the ItemListTest fixture. The
 * window tests store items in the database, rebuild the tree with dsp_tree, load a node, and read
 * the grid through listed_titles. They also cover the display document written to tmp and the two
 * panes. Page and feed traffic goes to a local HttpServer, and outside openings are checked
 * through the RecordingLauncher. Several tests stop window timers so a timed selection cannot
 * interfere while pages load.
 */
#include "item_list_support.h"

#include "integration/folders.h"
#include "integration/page_view.h"
#include "integration/page_window.h"
#include "integration/server_addresses.h"
#include "integration/settings_file.h"
#include "reader/display_document.h"
#include "reader/display_pane.h"
#include "reader/item_list_model.h"
#include "settings/page_fallbacks.h"
#include "support/http_server.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace newsvane::test {
namespace {

// Read once for the whole file, so an item stored at kNow.addDays(-40) lies outside the default
// date range.
const QDateTime kNow = QDateTime::currentDateTime();

TEST(ItemQueryTest, BaseQueryPerNodeKind) {
    // Each case sets from to the day before this date and to to this date. The bounds bound below
    // run from the 14th at midnight to the 16th at midnight, a day past to.
    const QDate day(2026, 12, 15);
    const struct {
        int id;
        int kind;
        QString where;
        QVariantList values;
        const char* table;
    } cases[] = {
        {2, 1, "item_zakladka<>0 ", {}, "tb_item"},
        {3, 1, "", {}, "tb_itemseek"},
        {4, 1, "item_chanel_id=? ", {-1}, "tb_item"},
        {5, 1, "item_lowca<>0 ", {}, "tb_item"},
        {6000,
         3,
         "item_chanel_id=?  AND tb_item.item_pobrano BETWEEN ? AND ? ",
         {77, "2026-12-14 00:00:00", "2026-12-16 00:00:00"},
         "tb_item"},
        {6001,
         2,
         "tb_item.item_chanel_id in(select kanal_channel_id from tb_kanaltree where "
         "tb_kanaltree.kanal_parent in (?,?))  AND tb_item.item_pobrano BETWEEN ? AND ? ",
         {6001, 6002, "2026-12-14 00:00:00", "2026-12-16 00:00:00"},
         "tb_item"},
    };
    for (const auto& c : cases) {
        ItemQueryInput input;
        input.row.kanal_id = c.id;
        input.row.kanal_typ = c.kind;
        input.channel_id = 77;
        input.folder_ids = {6001, 6002};
        input.from = day.addDays(-1);
        input.to = day;
        const std::optional<ItemQuery> query = base_item_query(input);
        ASSERT_TRUE(query) << c.id;
        EXPECT_EQ(query->where, c.where) << c.id;
        EXPECT_EQ(query->values, c.values) << c.id;
        EXPECT_EQ(query->table, QLatin1String(c.table)) << c.id;
    }
    // A row with id 1 yields no query at all, and that optional is returned empty.
    ItemQueryInput root;
    root.row.kanal_id = 1;
    root.row.kanal_typ = 1;
    EXPECT_FALSE(base_item_query(root));

    // The query's table, tb_item unless it is set, is joined to tb_channel on its item_chanel_id.
    // The where text is appended only when it is present.
    EXPECT_EQ(item_select(ItemQuery{"item_lowca<>0 ", {}}, "*"),
              "select * from tb_item left join tb_channel on "
              "tb_channel.chnl_id=tb_item.item_chanel_id  where item_lowca<>0 ");
    EXPECT_EQ(item_select(ItemQuery{{}, {}, "tb_itemseek"}, "tb_itemseek.item_id"),
              "select tb_itemseek.item_id from tb_itemseek left join tb_channel on "
              "tb_channel.chnl_id=tb_itemseek.item_chanel_id ");
}

TEST(ItemQueryTest, SortClausesAndMarkers) {
    // From none the marker becomes ascending; after that it alternates between descending and
    // ascending.
    EXPECT_EQ(next_sort_marker(SortMarker::none), SortMarker::ascending);
    EXPECT_EQ(next_sort_marker(SortMarker::ascending), SortMarker::descending);
    EXPECT_EQ(next_sort_marker(SortMarker::descending), SortMarker::ascending);
    EXPECT_EQ(sort_clause("item_title", SortMarker::none), " order by item_title ");
    EXPECT_EQ(sort_clause("item_title", SortMarker::ascending), " order by item_title ASC ");
    EXPECT_EQ(sort_clause("chnl_title", SortMarker::descending), " order by chnl_title DESC ");
    // A descending publication date is normalised: the field is trimmed and lowercased, and
    // item_id is added as a tie-breaker. The ascending form, just below, keeps the plain field.
    EXPECT_EQ(sort_clause(" ITEM_PUBDATE_DATA", SortMarker::descending),
              " order by item_pubdate_data desc, item_id ");
    EXPECT_EQ(sort_clause("item_pubdate_data", SortMarker::ascending),
              " order by item_pubdate_data ASC ");
    // Parts that are not numbers, and the empty part after the trailing comma, are dropped.
    EXPECT_EQ(parse_id_list("6001,6002,x,"), (QList<int>{6001, 6002}));
}

TEST_F(ItemListTest, EachNodeListsItsItems) {
    const int folder = add_row("Folder", kKindFolder, 1);
    const int inner = add_row("Wewnętrzny", kKindFolder, folder);
    const int a = add_channel("A", folder);
    const int b = add_channel("B", inner);
    const int hidden_chnl = channel_id_of(add_channel("Ukryty", folder));
    // kanal_ukryty=1 marks this channel; the folder's list below must still include its item.
    db->exec_sql("UPDATE tb_kanaltree set kanal_ukryty=1 WHERE kanal_channel_id=?", {hidden_chnl});
    const int other = add_channel("Inny", 1);
    store(channel_id_of(a), "a1");
    store(channel_id_of(b), "b1");
    store(hidden_chnl, "h1");
    const int old = store(channel_id_of(other), "stary", {}, {}, kNow.addDays(-40));
    const int hunted = store(channel_id_of(other), "łowca");
    db->exec_sql("UPDATE tb_item set item_zakladka=2 WHERE item_id=?", {old});
    db->exec_sql("UPDATE tb_item set item_lowca=1 WHERE item_id=?", {hunted});
    // Rebuilds the tree so the new rows and the edits above are visible before any load.
    window->dsp_tree();
    // Taken as the last list action. It is expected to be visible only while kTreeHunterId is
    // loaded.
    QAction* hunter_button = window->list_actions().last();

    load(a);
    EXPECT_EQ(listed_titles(), QStringList{"a1"});
    load(folder);
    QStringList titles = listed_titles();
    titles.sort();
    // The folder lists items from its own channels, from the nested folder and from the hidden
    // channel.
    EXPECT_EQ(titles, (QStringList{"a1", "b1", "h1"})) << "nested folders and hidden channels";
    load(other);
    EXPECT_EQ(listed_titles(), QStringList{"łowca"}) << "the old item lies outside the dates";
    load(kTreeBookmarksId);
    EXPECT_EQ(listed_titles(), QStringList{"stary"}) << "bookmarks ignore the dates";
    EXPECT_FALSE(hunter_button->isVisible());
    load(kTreeHunterId);
    EXPECT_EQ(listed_titles(), QStringList{"łowca"});
    EXPECT_TRUE(hunter_button->isVisible());
    load(kTreeRootId);
    titles = listed_titles();
    for (const char* title : {"a1", "b1", "h1", "łowca"})
        EXPECT_TRUE(titles.contains(title)) << title;
    EXPECT_FALSE(titles.contains("stary"));
    EXPECT_FALSE(hunter_button->isVisible());
    // Adds a node of kind kKindFixed with id 6. Loading it must leave the previous root listing in
    // place.
    add_row("Stały", kKindFixed, -1, 6);
    window->dsp_tree();
    load(6);
    EXPECT_EQ(listed_titles(), titles) << "another fixed node leaves the grid as it was";
    load(kTreeStartId);
    EXPECT_TRUE(listed_titles().isEmpty());
    // The channel's own row gives the heading of the display document.
    load(a);
    // Loading the channel writes tmp/tmpdsp.xml, whose first title is the channel's name and whose
    // item titles follow.
    const QString document = QString::fromUtf8(home.read("tmp/tmpdsp.xml"));
    EXPECT_TRUE(document.contains("<title><![CDATA[A]]></title>"));
    EXPECT_TRUE(document.contains("<title><![CDATA[a1]]></title>"));
}

TEST_F(ItemListTest, BothPickersOnTodayListTodaysDownloads) {
    const int channel = add_channel("Dzisiaj", 1);
    const QDate today = QDate::currentDate();
    // These four downloads sit on the edges of today: one second before midnight on either side,
    // and today's first and last seconds.
    store(channel_id_of(channel), "wczoraj", {}, {},
          QDateTime(today.addDays(-1), QTime(23, 59, 59)));
    store(channel_id_of(channel), "północ", {}, {}, QDateTime(today, QTime(0, 0)));
    store(channel_id_of(channel), "wieczór", {}, {}, QDateTime(today, QTime(23, 59, 59)));
    store(channel_id_of(channel), "jutro", {}, {}, QDateTime(today.addDays(1), QTime(0, 0, 1)));
    window->dsp_tree();
    window->date_from()->setDate(today);
    window->date_to()->setDate(today);
    load(channel);
    QStringList titles = listed_titles();
    titles.sort();
    // With both pickers on today, the range runs from today at midnight to the next midnight, so
    // only the two items from today are listed.
    EXPECT_EQ(titles, (QStringList{"północ", "wieczór"}));
    // A key released in a picker reloads with its new date.
    window->date_from()->setDate(today.addDays(-1));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    // The key release, not setDate, causes the reload; after it the item from the day before is
    // also listed.
    QCoreApplication::sendEvent(window->date_from(), &release);
    EXPECT_EQ(listed_titles().size(), 3);
}

TEST_F(ItemListTest, ColumnTitlesSortAndReturnToTheDefault) {
    const int channel = add_channel("Sort", 1);
    store(channel_id_of(channel), "Bravo");
    store(channel_id_of(channel), "Alfa");
    store(channel_id_of(channel), "Charlie");
    window->dsp_tree();
    load(channel);
    QHeaderView* header = window->grid()->horizontalHeader();
    // Right after a load, the sort indicator is descending on the publication date.
    EXPECT_EQ(header->sortIndicatorSection(), kColumnPubDate);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    // Each column with a field is clicked twice: first ascending, then descending. The
    // publication-date column instead gets the normalised clause with the item_id tie-breaker.
    for (int column = kColumnBookmark; column < kItemColumnCount; ++column) {
        window->ustal_sortowanie(column);
        EXPECT_EQ(window->state().klauzula_sortowania,
                  " order by " + column_field(column) + " ASC ");
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
        window->ustal_sortowanie(column);
        const QString expected = column == kColumnPubDate
                                     ? QString(" order by item_pubdate_data desc, item_id ")
                                     : " order by " + column_field(column) + " DESC ";
        EXPECT_EQ(window->state().klauzula_sortowania, expected);
        EXPECT_EQ(header->sortIndicatorSection(), column);
    }
    // A click on a column other than the last sorted one starts it ascending, so the grid reads
    // Alfa, Bravo, Charlie.
    window->ustal_sortowanie(kColumnTitle);
    EXPECT_EQ(listed_titles(), (QStringList{"Alfa", "Bravo", "Charlie"}));
    window->ustal_sortowanie(kColumnTitle);
    EXPECT_EQ(listed_titles(), (QStringList{"Charlie", "Bravo", "Alfa"}));
    // The tick column has no field: the clause and the marker stay.
    header->sectionClicked(kColumnTick);
    EXPECT_EQ(window->state().klauzula_sortowania, " order by item_title DESC ");
    EXPECT_EQ(header->sortIndicatorSection(), kColumnTitle);
}

TEST_F(ItemListTest, QuickFilterKeepsRowsThatBeginWithTheText) {
    const int channel = add_channel("Filtr", 1);
    store(channel_id_of(channel), "Alfa", "opis pierwszy");
    store(channel_id_of(channel), "alfabet", "<p>Drugi</p> opis");
    store(channel_id_of(channel), "Trzeci", "it's third");
    window->dsp_tree();
    load(channel);
    // Surrounding spaces are dropped and case is ignored, so Alfa and alfabet are kept.
    window->filter_edit()->setText(" ALF ");
    EXPECT_EQ(listed_titles().size(), 2);
    // Index 1 of the combo switches the filter to the description.
    window->filter_combo()->setCurrentIndex(1);
    window->filter_edit()->setText("IT'S");
    EXPECT_EQ(listed_titles(), QStringList{"Trzeci"}) << "a quote is taken literally";
    window->filter_edit()->setText("drugi");
    // The description's markup is removed before matching, so "drugi" matches "<p>Drugi</p> opis".
    EXPECT_EQ(listed_titles(), QStringList{"alfabet"}) << "the description as shown";
    load(channel);
    EXPECT_EQ(listed_titles(), QStringList{"alfabet"}) << "the filter stays across loads";
    window->filter_edit()->clear();
    EXPECT_EQ(listed_titles().size(), 3);
}

// The grid lists every row of a long list; the display document holds the first ones,
// whatever the quick filter keeps.
TEST_F(ItemListTest, LongListKeepsEveryRowAndADocumentOfTheFirst) {
    const int channel = add_channel("Długi", 1);
    // More items than the display document holds, all added in one transaction.
    const int total = kDisplayDocumentItems + 20;
    db->begin_write();
    for (int i = 0; i < total; ++i)
        add_item(channel_id_of(channel),
                 QStringLiteral("Temat %1").arg(i, 3, 10, QLatin1Char('0')));
    db->commit();
    window->dsp_tree();
    // Sorts by title before the first load, so the list and the document both run from Temat 000
    // upward.
    window->ustal_sortowanie(kColumnTitle);
    // Counts the item elements in the display document file, or returns -1 when the file cannot be
    // opened.
    const auto document_items = [] {
        QFile file(display_document_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll().count("<item>") : -1;
    };
    for (const QString& filter : {QString(), QStringLiteral("Temat 51")}) {
        window->filter_edit()->setText(filter);
        load(channel);
        const QStringList titles = listed_titles();
        // "Temat 51" keeps Temat 510 to Temat 519, ten rows. The three-digit padding keeps Temat
        // 051 from matching.
        EXPECT_EQ(titles.size(), filter.isEmpty() ? total : 10) << filter.toStdString();
        EXPECT_EQ(titles.last(), "Temat 519");
        // The document holds kDisplayDocumentItems items whether or not a filter is set.
        EXPECT_EQ(document_items(), kDisplayDocumentItems) << filter.toStdString();
    }
}

TEST_F(ItemListTest, SearchByTitleBodyOrBoth) {
    const int channel = add_channel("Szukanie", 1);
    store(channel_id_of(channel), "Kot w tytule", "nic");
    store(channel_id_of(channel), "Pies", "kot w treści");
    store(channel_id_of(channel), "Ryba", "woda");
    window->dsp_tree();
    const struct {
        bool title;
        bool body;
        QStringList found;
    } cases[] = {
        {true, false, {"Kot w tytule"}},
        {false, true, {"Pies"}},
        {true, true, {"Kot w tytule", "Pies"}},
    };
    window->search_edit()->setText("kot");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "title " << c.title << ", body " << c.body);
        // For each case, one search with the chosen checks selects kTreeSearchId and lists the
        // hits from tb_itemseek.
        window->search_title_check()->setChecked(c.title);
        window->search_body_check()->setChecked(c.body);
        window->szukaj_btnClick();
        QStringList titles = listed_titles();
        titles.sort();
        EXPECT_EQ(titles, c.found);
        EXPECT_EQ(window->selected_node_id(), kTreeSearchId);
        EXPECT_EQ(window->items_model()->table(), "tb_itemseek");
    }
    // Searches with hits record no prompter message.
    EXPECT_TRUE(prompter.messages.isEmpty());
    // A search without hits says so instead of leaving a blank list.
    window->search_edit()->setText("żyrafa");
    // A search with no hits empties the grid and records one message.
    window->szukaj_btnClick();
    EXPECT_EQ(listed_titles(), QStringList());
    EXPECT_EQ(prompter.messages, QStringList{"Nie znaleziono wiadomości"});
    prompter.messages.clear();
    window->search_edit()->setText("kot");
    window->search_title_check()->setChecked(false);
    window->search_body_check()->setChecked(false);
    // The message for unusable criteria comes once with both checks off, and once more for text of
    // spaces only.
    window->szukaj_btnClick();
    window->search_edit()->setText("   ");
    window->search_title_check()->setChecked(true);
    window->szukaj_btnClick();
    EXPECT_EQ(prompter.messages,
              QStringList({"Popraw kryteria wyszukiwania", "Popraw kryteria wyszukiwania"}));
}

TEST_F(ItemListTest, ShowingARowMarksItReadOnlyWithTheGridFocused) {
    const int channel = add_channel("Czytanie", 1);
    const int first = store(channel_id_of(channel), "Pierwszy", "opis <b>pierwszy</b>");
    const int second = store(channel_id_of(channel), "Drugi");
    window->dsp_tree();
    load(channel);
    // With the tree focused, showing the current row leaves item_przeczytana at 0.
    window->dsp_sel_item();
    EXPECT_EQ(scalar("SELECT item_przeczytana FROM tb_item WHERE item_id=?", {first}), 0)
        << "the tree holds the focus";
    focus_grid();
    set_current_row(window->items_model()->row_of(second));
    window->dsp_sel_item();
    // With the grid focused, the shown row is marked read both in the database and in the model's
    // copy.
    EXPECT_EQ(scalar("SELECT item_przeczytana FROM tb_item WHERE item_id=?", {second}), 1);
    EXPECT_EQ(window->items_model()->item(window->items_model()->row_of(second)).item_przeczytana,
              1);
    // The display document now holds that one item with an empty channel block.
    const QString document = QString::fromUtf8(home.read("tmp/tmpdsp.xml"));
    EXPECT_EQ(document.count("<item>"), 1);
    EXPECT_TRUE(document.contains("<title><![CDATA[Drugi]]></title>"));
    // The channel block here has empty title and description, with CRLF between the lines.
    EXPECT_TRUE(
        document.contains("<channel>\r\n<title><![CDATA[]]></title>\r\n<description><![CDATA[]]>"));

    window->search_edit()->setText("Pierwszy");
    window->szukaj_btnClick();
    focus_grid();
    set_current_row(0);
    window->dsp_sel_item();
    // A row shown from the search table changes item_przeczytana neither in tb_itemseek nor in
    // tb_item.
    EXPECT_EQ(scalar("SELECT item_przeczytana FROM tb_itemseek WHERE item_id=?", {first}), 0);
    EXPECT_EQ(scalar("SELECT item_przeczytana FROM tb_item WHERE item_id=?", {first}), 0);
    // The grid's tooltip is the row's description with its markup removed.
    EXPECT_EQ(window->grid()->toolTip(), "opis pierwszy");
}

TEST_F(ItemListTest, AChannelWithoutUsableMetadataIsFetchedWhenSelected) {
    HttpServer server;
    server.start();
    const QString feed = server.url("/fixtures/download/feed.xml");
    // A channel the store has never fetched: no tb_channel row at all.
    const int fresh = add_row("Nowy", kKindChannel, 1);
    db->exec_sql("UPDATE tb_kanaltree set kanal_channel_link=? WHERE kanal_id=?", {feed, fresh});
    // A channel whose row has a blank title.
    const int blank = add_channel("Pusty", 1);
    db->exec_sql("UPDATE tb_channel set chnl_title='  ' WHERE chnl_id=?", {channel_id_of(blank)});
    db->exec_sql("UPDATE tb_kanaltree set kanal_channel_link=? WHERE kanal_id=?", {feed, blank});
    window->dsp_tree();

    // Loading fetches the feed: a tb_channel row with the feed's title is created, its item is
    // listed, and a tmpuakt.xml file is written.
    load(fresh);
    const int created = channel_id_of(fresh);
    EXPECT_GT(created, 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM tb_channel WHERE chnl_id=? AND chnl_title=?",
                     {created, "Wiadomości testowe"}),
              1);
    EXPECT_EQ(listed_titles(), QStringList{"Pierwsza"});
    EXPECT_TRUE(QFile::exists(QDir(tmp_folder()).filePath("tmpuakt.xml")));

    // A stored channel with a blank title is fetched as well, rewriting that title and writing
    // tmpuakt3.xml.
    load(blank);
    EXPECT_EQ(scalar("SELECT count(*) FROM tb_channel WHERE chnl_id=? AND chnl_title=?",
                     {channel_id_of(blank), "Wiadomości testowe"}),
              1);
    EXPECT_EQ(listed_titles(), QStringList{"Pierwsza"});
    EXPECT_TRUE(QFile::exists(QDir(tmp_folder()).filePath("tmpuakt3.xml")));
    // Loaded again, both are simply listed.
    const int requests = server.request_count();
    load(fresh);
    load(blank);
    // After their metadata is usable, loading either channel sends no request to the server.
    EXPECT_EQ(server.request_count(), requests);
}

TEST(DisplayLinkRulesTest, WhichNavigationsLeaveThePane) {
    const QUrl doc = QUrl::fromLocalFile("/x/tmp/tmpdsp.html");
    const QUrl xml = QUrl::fromLocalFile("/x/tmp/tmpdsp.xml");
    const QUrl start = QUrl::fromLocalFile("/x/tmp/start.html");
    const QUrl web("http://127.0.0.1/a");
    const struct {
        // Each case gives whether the tree has nodes, the selected node id, the title of the page
        // shown, its current location and the navigation target.
        bool nodes;
        int selected;
        const char* title;
        QUrl location;
        QUrl target;
        bool outside;
    } cases[] = {
        {false, 6000, "", doc, web, false},     // an empty tree lets everything go on
        {true, 6000, "Kanał", doc, web, true},  // a link inside the document
        {true, 6000, "Kanał", doc, xml, false}, // the document itself
        {true, 6000, "Kanał", web, QUrl("http://127.0.0.1/b"), false}, // an ordinary page
        {true, 4, "opisvane", start, web, true},                       // links of the start page
        {true, 4, "Inna", web, QUrl("http://127.0.0.1/b"), false},     // not the start page
        {true, 4, "opisvane", doc, web, true},
        {true, 4, "opisvane", doc, doc, false},
    };
    // opens_outside is called with the first two fields as one braced argument, the title
    // converted from UTF-8, and the two URLs.
    for (const auto& c : cases)
        EXPECT_EQ(
            opens_outside({c.nodes, c.selected}, QString::fromUtf8(c.title), c.location, c.target),
            c.outside)
            << c.selected << " " << c.target.toString().toStdString();
}

TEST(DisplayLinkRulesTest, TheLocalStartPageIsKnownInEveryForm) {
    TempHome home;
    // Writes a start page into the test home's tmp folder, with the title the start page is
    // recognised by.
    home.write("tmp/start.html", "<title>opisvane</title>");
    const QString own = QDir(tmp_folder()).filePath("start.html");
    EXPECT_TRUE(is_start_page(own));
    // Both the plain path and the file URL of the home copy count as the start page.
    EXPECT_TRUE(is_start_page(QUrl::fromLocalFile(own).toString()));
    const QString program_copy = program_file("tmp/start.html");
    // The program's own copy is checked only where that file exists.
    if (QFile::exists(program_copy)) {
        EXPECT_TRUE(is_start_page(QUrl::fromLocalFile(program_copy).toString()));
    }
    home.write("tmp/other.html", "x");
    EXPECT_FALSE(is_start_page(QDir(tmp_folder()).filePath("other.html")));
    // An http address ending in start.html is not the local start page.
    EXPECT_FALSE(is_start_page("http://127.0.0.1/start.html"));
    // The maker's start page is the page loaded for the start row, not its server.
    write_setting("serwer", "start", "http://127.0.0.1/start/");
    // The start page address is the configured server address with a fixed path added after it.
    EXPECT_EQ(start_page_address().toString(),
              QStringLiteral("http://127.0.0.1/start/reklamarss/start/start.html"));
    EXPECT_TRUE(is_start_page(start_page_address().toString()));
    EXPECT_FALSE(is_start_page("http://127.0.0.1/start"));
}

// Clicks the first link of the document the text browser shows, as a user
// would; false when it holds none.
bool click_first_link(QTextBrowser* view) {
    // Walks every block and fragment of the document and clicks the first anchor found.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (!fragment.fragment().charFormat().isAnchor())
                continue;
            QTextCursor cursor(view->document());
            // One character into the fragment, so the cursor rectangle lies over the link text and
            // not at its left edge.
            cursor.setPosition(fragment.fragment().position() + 1);
            view->ensureCursorVisible();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->cursorRect(cursor).center());
            return true;
        }
    return false;
}

TEST_F(ItemListTest, DisplayPaneShowsTheDocumentAndSendsItsLinksOutside) {
    HttpServer server;
    server.start();
    const int channel = add_channel("Linki", 1);
    store(channel_id_of(channel), "Łącze", "opis", server.url("/x"));
    window->dsp_tree();
    window->show();
    load(channel);
    PageView* pane = window->display_pane();
    // The pane's title becomes the channel name once the display document is rendered.
    ASSERT_TRUE(wait_until([&] { return pane->title() == "Linki"; }, 15000))
        << pane->title().toStdString();
    EXPECT_TRUE(is_display_document(pane->url()));
    // The local document is shown in the text view; no web view is created for it.
    EXPECT_FALSE(pane->web_view()) << "a local document needs no web engine";

    // A click on the first link of the rendered document: the channel's own.
    ASSERT_TRUE(click_first_link(pane->text_view()));
    ASSERT_TRUE(wait_until([&] { return !launcher.pages.isEmpty(); }, 15000));
    // The click goes to the launcher with the channel's link and the caption Newsvane. The pane
    // stays on the document, and the item's link on the server is not requested.
    EXPECT_EQ(launcher.pages.first().address, "http://127.0.0.1/Linki");
    EXPECT_EQ(launcher.pages.first().caption, "Newsvane");
    EXPECT_TRUE(is_display_document(pane->url()));
    EXPECT_EQ(server.request_count(), 0);

    load(kTreeStartId);
    // The start node's page is also shown in the text view, without a web view.
    ASSERT_TRUE(wait_until([&] { return pane->title() == "opisvane"; }, 15000));
    EXPECT_FALSE(pane->web_view());
}

TEST_F(ItemListTest, PagePaneShowsTheItemsAddress) {
    HttpServer server;
    server.raw().Get("/strona", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<html><head><title>Strona testowa</title></head><body>x</body></html>", "text/html");
    });
    server.start();
    const int channel = add_channel("Strony", 1);
    const int linked = store(channel_id_of(channel), "Z łączem", {}, server.url("/strona"));
    const int guid = store(channel_id_of(channel), "Z guid", {}, {}, {}, server.url("/strona?g"));
    const int bare = store(channel_id_of(channel), "Bez adresu");
    const int local = store(channel_id_of(channel), "Plik", {}, "file:///etc/passwd");
    window->dsp_tree();
    load(channel);
    ItemListModel* model = window->items_model();
    // Index 1 is the page tab, so each row shown below is loaded into the page browser.
    window->display_tabs()->setCurrentIndex(1);

    const struct {
        int id;
        QString address;
        QString shown;
    } cases[] = {
        {linked, server.url("/strona"), server.url("/strona")},
        {guid, server.url("/strona?g"), server.url("/strona?g")},
        {bare, "", "about:blank"},
        {local, "file:///etc/passwd", "brak_newsow_html1.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        set_current_row(model->row_of(c.id));
        window->dsp_sel_item();
        QWebEngineView* page = window->page_browser();
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->url().toString().endsWith(c.shown))
            << page->url().toString().toStdString();
        EXPECT_EQ(window->address_edit()->text(), c.address);
    }
    set_current_row(model->row_of(linked));
    window->dsp_sel_item();
    QWebEngineView* page = window->page_browser();
    ASSERT_TRUE(wait_until([&] { return page->title() == "Strona testowa"; }, 15000));
    // "Idź do strony" goes to what the address box holds.
    window->address_edit()->setText(server.url("/strona?inna"));
    // The first page action opens whatever the address box holds.
    window->page_actions().first()->trigger();
    EXPECT_EQ(window->page_browser()->url().toString(), server.url("/strona?inna"));
    // "Wyszukaj": the search page of the settings (a web search when none is
    // set, which a test does not open).
    EXPECT_EQ(search_page_address(), QString::fromLatin1(kDefaultSearchPage));
    write_setting("ustawienia", "stronawyszukiwania", server.url("/szukaj"));
    // Action index 5 opens search_page_address, which now returns the setting just written.
    window->page_actions().at(5)->trigger();
    EXPECT_EQ(window->page_browser()->url().toString(), server.url("/szukaj"));

    window->filter_edit()->setText("nic takiego");
    // After a filter that matches nothing, showing the row leaves the page pane on the error page.
    window->dsp_sel_item();
    EXPECT_TRUE(window->page_browser()->url().toString().endsWith("brak_newsow_html1.html"))
        << "an empty grid shows the error page";
}

// A row without an address leaves the page pane empty without starting the
// web engine; the next row with an address creates the view.
TEST_F(ItemListTest, PagePaneStartsNoWebViewForARowWithoutAddress) {
    HttpServer server;
    server.start();
    const int channel = add_channel("Bez adresu", 1);
    const int bare = store(channel_id_of(channel), QStringLiteral("Bez łącza"), {}, {});
    const int linked =
        store(channel_id_of(channel), QStringLiteral("Z łączem"), {}, server.url("/strona"));
    // The timer is stopped so only the selections below are shown.
    window->timer5().stop();
    window->dsp_tree();
    load(channel);
    ItemListModel* model = window->items_model();
    set_current_row(model->row_of(bare));
    window->dsp_sel_item();
    window->display_tabs()->setCurrentIndex(1);
    // A bare row gives no web view, even with the page tab showing.
    EXPECT_FALSE(window->page_browser());
    set_current_row(model->row_of(linked));
    window->dsp_sel_item();
    ASSERT_TRUE(window->page_browser());
    // The first row with an address creates the view and loads that address.
    EXPECT_EQ(window->page_browser()->url().toString(), server.url("/strona"));
}

// The page pane has one web view, created when its tab is first shown; each
// row starts a history of its own, so "Poprzednia" stays within the row's
// pages.
TEST_F(ItemListTest, PagePaneKeepsOneViewAndEachRowItsOwnHistory) {
    HttpServer server;
    server.raw().Get(
        R"(/strona(\d))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<html><head><title>Strona " + request.matches[1].str() +
                                     "</title></head><body>x</body></html>",
                                 "text/html");
        });
    server.start();
    const int channel = add_channel("Strony", 1);
    int ids[3];
    for (int n = 0; n < 3; ++n)
        ids[n] = store(channel_id_of(channel), QStringLiteral("Wiadomość %1").arg(n), {},
                       server.url(QStringLiteral("/strona%1").arg(n)));
    // The start-up timer would select the start row while the pages load.
    window->timer5().stop();
    window->dsp_tree();
    load(channel);
    ItemListModel* model = window->items_model();
    set_current_row(model->row_of(ids[0]));
    window->dsp_sel_item();
    // Before the page tab is shown, no view exists and no page has been requested.
    EXPECT_FALSE(window->page_browser()) << "no web view before the tab is shown";
    EXPECT_EQ(server.request_count(), 0);

    window->display_tabs()->setCurrentIndex(1);
    QWebEngineView* view = window->page_browser();
    ASSERT_TRUE(view);
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    // Shows row n's page and waits until its load has ended.
    const auto show_row = [&](int n, bool select = true) {
        if (select) {
            set_current_row(model->row_of(ids[n]));
            // Stopping timer1 before dsp_sel_item means the row is shown only by the call below.
            window->timer1().stop(); // the row is shown at once, below
            window->dsp_sel_item();
        }
        return wait_until(
            [&] {
                // Done only when the title names row n and the latest load ended with success.
                return view->title() == QStringLiteral("Strona %1").arg(n) && loads.count() > 0 &&
                       loads.last().first().toBool();
            },
            15000);
    };
    // Row 0 was already selected before the tab was shown, so this waits without selecting again.
    ASSERT_TRUE(show_row(0, false));
    // Within a row the history is kept: "Idź do strony", then back.
    window->address_edit()->setText(server.url("/strona2"));
    window->page_actions().first()->trigger();
    ASSERT_TRUE(wait_until([&] { return view->title() == "Strona 2"; }, 15000));
    // An address opened from the address box joins the current row's history.
    EXPECT_TRUE(view->history()->canGoBack());

    for (const int n : {1, 2, 0}) {
        SCOPED_TRACE(n);
        loads.clear();
        ASSERT_TRUE(show_row(n)) << view->url().toString().toStdString() << " "
                                 << view->title().toStdString() << " "
                                 << window->address_edit()->text().toStdString();
        EXPECT_EQ(window->page_browser(), view);
        // Each newly shown row starts with an empty back history, even one shown before.
        EXPECT_FALSE(view->history()->canGoBack());
        // Going back with nothing behind must keep the row's page; 300 ms gives it time to act.
        window->page_actions().at(1)->trigger(); // "Poprzednia"
        QTest::qWait(300);
        EXPECT_EQ(view->title(), QStringLiteral("Strona %1").arg(n));
    }
}

} // namespace
} // namespace newsvane::test
