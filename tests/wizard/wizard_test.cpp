// The channel wizard driven as a user would, with pages and feeds on 127.0.0.1.
#include "page_server.h"
#include "storage/storage_fixture.h"

#include "feeds/feed_discovery.h"
#include "feeds/feed_reader.h"
#include "integration/folders.h"
#include "storage/channel_store.h"
#include "storage/tree_store.h"
#include "wizard/channel_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace newsvane::test {
namespace {

// Fixture for driving the wizard against a live PageServer: each test gets its own server, and
// messages the wizard would show in a box are collected in messages_ instead, so tests can compare
// their exact text and order.
class WizardTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        // The base set-up runs first, then open(), so db() is ready for the helpers below before
        // any test body runs.
        open();
    }

    // Returned as a unique_ptr so queued lambdas can capture wizard.get(); the window is shown
    // because the mouse and keyboard tests need a visible window with focus.
    std::unique_ptr<ChannelWizard> make_wizard() {
        auto wizard = std::make_unique<ChannelWizard>(db());
        // messages_ is not cleared here: a test that builds several wizards in a loop clears it
        // itself before each one.
        wizard->set_message_sink([this](QWidget*, const QString& text) { messages_.append(text); });
        wizard->show();
        return wizard;
    }

    // The id returned is the one save_tree_row wrote back into row, so the test can compare it
    // with a new channel's kanal_parent.
    int add_folder(const QString& name, int parent = kTreeRootId) {
        TKanalTree row;
        row.kanal_nazwa = name;
        row.kanal_typ = kKindFolder;
        row.kanal_parent = parent;
        save_tree_row(db(), row);
        return row.kanal_id;
    }

    // Catalog rows are inserted with their own ids and start hidden (kanal_ukryty=1); the catalog
    // road later shows ticked rows and their parents, which the catalog test checks by loading
    // them by these ids.
    void add_catalog_row(int id, const QString& name, int type, int parent, int new_mark,
                         const QString& link = {}) {
        TKanalTree row;
        row.kanal_id = id;
        row.kanal_nazwa = name;
        row.kanal_typ = type;
        row.kanal_parent = parent;
        // Hidden until the user ticks the row; an unticked row stays at 1 after the wizard
        // finishes.
        row.kanal_ukryty = 1;
        row.kanal_newsvane = 1;
        row.kanal_nowykanal = new_mark;
        row.kanal_channel_link = link;
        insert_tree_row(db(), row);
    }

    // An exact, recursive match returning the first hit, or nullptr when the name is absent, so
    // callers can ASSERT_NE before using it.
    static QTreeWidgetItem* item_named(QTreeWidget* tree, const QString& name) {
        const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Scrolling first keeps the item inside the viewport; an item off screen has an empty visual
    // rect, and the click would miss it.
    static void press(QTreeWidget* tree, QTreeWidgetItem* item) {
        tree->scrollToItem(item);
        const QRect rect = tree->visualItemRect(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Parses the fixture directly, outside the wizard, so the expected item count does not depend
    // on the code under test.
    static int feed_items(const QString& fixture_name) {
        QList<TItem> items;
        TChannel channel;
        parse_feed_file(fixture_path(QStringLiteral("feeds/") + fixture_name), items, channel);
        return int(items.size());
    }

    // kanal_id stays -1 when no tree row has this link, which lets a test assert that an address
    // was never added.
    TKanalTree row_of_link(const QString& link) {
        const QVariant id = scalar(
            QStringLiteral("SELECT kanal_id FROM tb_kanaltree WHERE kanal_channel_link=?"), {link});
        TKanalTree row;
        row.kanal_id = -1;
        if (id.isValid())
            load_tree_row(db(), id.toInt(), row);
        return row;
    }

    // extra is appended after the trailing space, e.g. "AND item_nowy=1" to count only the items
    // still marked new.
    int items_of(int channel_id, const QString& extra = {}) {
        return count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=? ") + extra,
                     {channel_id});
    }

    // Runs the roads' downloads on the test's thread.
    static BlockingRunner direct() {
        // The work runs at once on the caller's thread and the runner reports success, so a road
        // call returns only after its downloads and storing are done.
        return {[](const std::function<void()>& work) {
                    work();
                    return true;
                },
                {}};
    }

    // Destroyed with the fixture; its destructor releases any held request, so a test that never
    // calls release() still ends.
    PageServer server_;
    QStringList messages_;
};

// Checks the first page's texts and control defaults before the user does anything.
TEST_P(WizardTest, OpensOnTheFirstPageWithItsTextsAndDefaults) {
    auto wizard = make_wizard();
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Kreator "));
    EXPECT_EQ(wizard->step_caption(), QStringLiteral("Krok 1 z 5"));
    EXPECT_EQ(wizard->opis_line(1),
              QStringLiteral("Wprowadź adres WWW strony, gdzie mam wyszukać kanały"));
    EXPECT_EQ(wizard->opis_line(2), QString());
    EXPECT_EQ(wizard->description_title(), QStringLiteral("Newsvane"));
    EXPECT_EQ(wizard->description_text(),
              QStringLiteral("Aby wybrać proponowany kanał, zaznacz go w drzewku."));
    EXPECT_EQ(wizard->adres_edt()->text(), QStringLiteral("http://"));
    EXPECT_EQ(wizard->interval_combo()->currentText(), QStringLiteral("8"));
    EXPECT_EQ(wizard->interval_combo()->count(), 19);
    EXPECT_EQ(wizard->retention_combo()->currentText(), QStringLiteral("30 dni "));
    EXPECT_EQ(wizard->retention_combo()->count(), 13);
    EXPECT_TRUE(wizard->notify_check()->isChecked());
    // Passes both when the catalog is empty and when it has rows but none is ticked.
    EXPECT_FALSE(wizard->catalog_tree()->invisibleRootItem()->childCount() > 0 &&
                 wizard->liczba_zaznaczonych_nodow() > 0);
    // Back on the first page has nowhere to go: the wizard stays on page 0.
    wizard->WsteczClick();
    EXPECT_EQ(wizard->current_page(), 0);
}

TEST_P(WizardTest, InitialAddressLosesALeadingFeedPrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"feed:http://example.com/rss.xml", "http://example.com/rss.xml"},
        {"  FEED:http://example.com/a  ", "http://example.com/a"},
        {"feed:", "feed:"},
        {"http://x/", "http://x/"},
        {"   ", "http://"},
    };
    for (const auto& [given, shown] : cases) {
        ChannelWizard wizard(db());
        wizard.set_adres(QString::fromUtf8(given));
        EXPECT_EQ(wizard.adres_edt()->text(), QString::fromUtf8(shown)) << given;
    }
}

// The address road end to end: a page with two feed links, both ticked, placed in a new folder
// with settings other than the defaults.
TEST_P(WizardTest, AddressRoadAddsTheTickedFeedsWithTheChosenSettings) {
    const int folder = add_folder(QStringLiteral("Moje"));
    server_.set_page("index.html", R"(<html><head>
<link rel="alternate" type="application/rss+xml" href="/fixtures/feeds/rss2_full.xml">
<link rel="alternate" type="application/rss+xml" href="/fixtures/feeds/rdf.xml">
</head><body>strona</body></html>)");
    auto wizard = make_wizard();
    wizard->adres_edt()->setText(server_.page(QStringLiteral("index.html")));
    wizard->DalejClick();
    ASSERT_EQ(wizard->current_page(), 1);
    EXPECT_EQ(wizard->step_caption(), QStringLiteral("Krok 2 z 5"));
    // The status text's plural form follows the count; the one-address and zero-address tests
    // check its other two forms.
    EXPECT_EQ(wizard->status_text(), QStringLiteral("Znaleziono 2 prawidłowe adresy"));
    QTableWidget* grid = wizard->address_grid();
    ASSERT_EQ(grid->rowCount(), 2);
    // Column 0 holds the tick box and column 1 the absolute feed address, built from the page's
    // relative href; rows follow the links' order on the page.
    EXPECT_EQ(grid->item(0, 1)->text(), server_.feed(QStringLiteral("rss2_full.xml")));
    // Nothing ticked yet: the wizard cannot go on, nor finish.
    EXPECT_FALSE(wizard->next_button()->isEnabled());
    wizard->DalejClick();
    EXPECT_EQ(wizard->current_page(), 1);
    grid->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(wizard->next_button()->isEnabled());
    grid->item(1, 0)->setCheckState(Qt::Checked);

    wizard->DalejClick();
    ASSERT_EQ(wizard->current_page(), 2);
    EXPECT_EQ(wizard->opis_line(1), QStringLiteral("Potwierdź wybór kanałów"));
    EXPECT_EQ(wizard->chosen_list()->count(), 2);
    wizard->DalejClick();
    ASSERT_EQ(wizard->current_page(), 3);

    // No folder chosen: back to the folder page.
    wizard->folder_tree()->setCurrentItem(nullptr);
    wizard->DalejClick();
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Zaznacz w drzewku jakiś kanał")});
    ASSERT_EQ(wizard->current_page(), 3);

    wizard->folder_tree()->setCurrentItem(
        item_named(wizard->folder_tree(), QStringLiteral("Moje")));
    wizard->interval_combo()->setCurrentIndex(10);  // 15 minutes
    wizard->retention_combo()->setCurrentIndex(12); // 1 year
    wizard->notify_check()->setChecked(false);
    wizard->DalejClick();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);

    const TKanalTree rss = row_of_link(server_.feed(QStringLiteral("rss2_full.xml")));
    // A channel the user adds gets an id above the catalog's range.
    ASSERT_GT(rss.kanal_id, kLastCatalogId);
    EXPECT_EQ(wizard->new_channel(), rss.kanal_id);
    EXPECT_EQ(rss.kanal_parent, folder);
    EXPECT_EQ(rss.kanal_typ, kKindChannel);
    EXPECT_EQ(rss.kanal_uakt_okres, 15);
    EXPECT_EQ(rss.kanal_del_okres, 365);
    // The unticked notify box is stored as 0, and the new row is visible (kanal_ukryty 0).
    EXPECT_EQ(rss.kanal_powiadomienia, 0);
    EXPECT_EQ(rss.kanal_ukryty, 0);
    // The tree row takes its name from the feed's own title.
    EXPECT_EQ(rss.kanal_nazwa, QStringLiteral("Wiadomości"));
    TChannel channel;
    load_channel(db(), rss.kanal_channel_id, channel);
    EXPECT_EQ(channel.chnl_title, QStringLiteral("Wiadomości"));
    EXPECT_EQ(items_of(rss.kanal_channel_id), feed_items(QStringLiteral("rss2_full.xml")));
    // Every first item of a new channel is stored marked as new.
    EXPECT_EQ(items_of(rss.kanal_channel_id, QStringLiteral("AND item_nowy=1")),
              feed_items(QStringLiteral("rss2_full.xml")));
    const TKanalTree rdf = row_of_link(server_.feed(QStringLiteral("rdf.xml")));
    ASSERT_GT(rdf.kanal_id, kLastCatalogId);
    EXPECT_EQ(items_of(rdf.kanal_channel_id), feed_items(QStringLiteral("rdf.xml")));
    // The one message is the missing-folder one: neither feed produced a message on the road.
    EXPECT_EQ(messages_.size(), 1);
}

// Without touching the combos or the box, the row gets the first page's defaults; topLevelItem(0)
// is the tree root, so kanal_parent is kTreeRootId.
TEST_P(WizardTest, TypedFeedWithUntouchedChoicesGetsTheDefaults) {
    auto wizard = make_wizard();
    wizard->adres_edt()->setText(server_.feed(QStringLiteral("atom.xml")));
    wizard->DalejClick();
    ASSERT_EQ(wizard->address_grid()->rowCount(), 1);
    EXPECT_EQ(wizard->status_text(), QStringLiteral("Znaleziono 1 prawidłowy adres"));
    wizard->address_grid()->item(0, 0)->setCheckState(Qt::Checked);
    wizard->DalejClick();
    wizard->DalejClick();
    wizard->folder_tree()->setCurrentItem(wizard->folder_tree()->topLevelItem(0));
    wizard->DalejClick();
    const TKanalTree row = row_of_link(server_.feed(QStringLiteral("atom.xml")));
    ASSERT_GT(row.kanal_id, kLastCatalogId);
    EXPECT_EQ(row.kanal_parent, kTreeRootId);
    EXPECT_EQ(row.kanal_uakt_okres, 8);
    EXPECT_EQ(row.kanal_del_okres, 30);
    EXPECT_EQ(row.kanal_powiadomienia, 1);
}

// "Dalej" is disabled while the page search runs, which moves the keyboard
// focus on; after the search the focus is on the found addresses, Enter never
// cancels, Space ticks the address and Enter then goes on.
TEST_P(WizardTest, KeyboardAfterThePageSearchTicksAndGoesOn) {
    // The page is only a link tag, with no html or head element, and the search still finds the
    // feed.
    server_.set_page("index.html", R"(<link rel="alternate" type="application/rss+xml"
href="/fixtures/feeds/rdf.xml">)");
    auto wizard = make_wizard();
    // Key clicks go to the focus widget only when the window is active, so the test waits for that
    // first.
    wizard->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.get()));
    wizard->adres_edt()->setText(server_.page(QStringLiteral("index.html")));
    wizard->next_button()->setFocus();
    QTest::keyClick(wizard->next_button(), Qt::Key_Return);
    ASSERT_EQ(wizard->current_page(), 1);
    ASSERT_EQ(wizard->address_grid()->rowCount(), 1);
    EXPECT_EQ(wizard->focusWidget(), wizard->address_grid());
    // With nothing ticked, Return on the grid neither advances nor closes the dialog.
    QTest::keyClick(wizard->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(wizard->current_page(), 1);
    EXPECT_TRUE(wizard->isVisible());
    QTest::keyClick(wizard->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(wizard->address_grid()->item(0, 0)->checkState(), Qt::Checked);
    // Once an address is ticked, the same Return goes on to the confirm page.
    QTest::keyClick(wizard->focusWidget(), Qt::Key_Return);
    EXPECT_EQ(wizard->current_page(), 2);
    EXPECT_TRUE(wizard->isVisible());
}

TEST_P(WizardTest, AddressThatGivesNothingGoesBackToTheFirstPageWithItsReason) {
    // One HTTP error and one malformed address; each message is its reason, a newline, then the
    // address as typed.
    const std::pair<QString, QString> cases[] = {
        {server_.url(QStringLiteral("/status/404")),
         QStringLiteral("Serwer odpowiedział błędem HTTP 404.")},
        {QStringLiteral("htp:/zly adres"), QStringLiteral("Adres jest nieprawidłowy.")},
    };
    for (const auto& [address, reason] : cases) {
        messages_.clear();
        auto wizard = make_wizard();
        wizard->adres_edt()->setText(address);
        wizard->DalejClick();
        EXPECT_EQ(messages_, QStringList{reason + QLatin1Char('\n') + address});
        EXPECT_EQ(wizard->current_page(), 0);
        // After a failed search both buttons are enabled again, so the user can edit the address
        // and try once more.
        EXPECT_TRUE(wizard->next_button()->isEnabled());
        EXPECT_TRUE(wizard->back_button()->isEnabled());
    }
}

// A page with no feed links still moves to page 2 with an empty grid, plus one message.
TEST_P(WizardTest, PageWithoutFeedsLeavesAnEmptyGrid) {
    server_.set_page("nic.html", "<html><body>nic</body></html>");
    auto wizard = make_wizard();
    wizard->adres_edt()->setText(server_.page(QStringLiteral("nic.html")));
    wizard->DalejClick();
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Nie znaleziono linków")});
    EXPECT_EQ(wizard->current_page(), 1);
    EXPECT_EQ(wizard->address_grid()->rowCount(), 0);
    EXPECT_EQ(wizard->status_text(), QStringLiteral("Znaleziono 0 prawidłowych adresów"));
    // Nothing to tick: the wizard goes no further.
    EXPECT_FALSE(wizard->next_button()->isEnabled());
    wizard->DalejClick();
    EXPECT_EQ(wizard->current_page(), 1);
    EXPECT_TRUE(wizard->isVisible());
}

// One failing address on the road is reported once and does not stop the other ticked address from
// being added.
TEST_P(WizardTest, FailingAddressIsReportedAndTheRoadGoesOn) {
    server_.set_page(
        "dwa.html",
        R"(<link rel="alternate" type="application/rss+xml" href="/fixtures/feeds/rdf.xml">
<link rel="alternate" type="application/rss+xml" href="/fixtures/feeds/atom.xml">)");
    auto wizard = make_wizard();
    wizard->adres_edt()->setText(server_.page(QStringLiteral("dwa.html")));
    wizard->DalejClick();
    ASSERT_EQ(wizard->address_grid()->rowCount(), 2);
    // The first address stops answering between the search and the road.
    wizard->address_grid()->item(0, 1)->setText(server_.url(QStringLiteral("/status/500")));
    wizard->address_grid()->item(0, 0)->setCheckState(Qt::Checked);
    wizard->address_grid()->item(1, 0)->setCheckState(Qt::Checked);
    wizard->DalejClick();
    wizard->DalejClick();
    wizard->folder_tree()->setCurrentItem(wizard->folder_tree()->topLevelItem(0));
    wizard->DalejClick();
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Błąd źródła - nie udało się wczytać kanału")});
    EXPECT_GT(row_of_link(server_.feed(QStringLiteral("atom.xml"))).kanal_id, kLastCatalogId);
}

// Catalog rows 40 and 41 sit under folder 31, which sits under -1; both channels carry the new
// mark.
TEST_P(WizardTest, CatalogRoadShowsTickedRowsAndTheirParentsAndStoresItems) {
    add_catalog_row(31, QStringLiteral("Kategoria"), kKindFolder, -1, 0);
    add_catalog_row(40, QStringLiteral("Kanał RSS"), kKindChannel, 31, 1,
                    server_.feed(QStringLiteral("rss2_full.xml")));
    add_catalog_row(41, QStringLiteral("Kanał RDF"), kKindChannel, 31, 1,
                    server_.feed(QStringLiteral("rdf.xml")));
    auto wizard = make_wizard();
    QTreeWidget* tree = wizard->catalog_tree();
    QTreeWidgetItem* rss = item_named(tree, QStringLiteral("Kanał RSS"));
    QTreeWidgetItem* folder = item_named(tree, QStringLiteral("Kategoria"));
    ASSERT_NE(rss, nullptr);
    ASSERT_NE(folder, nullptr);
    // New entries are expanded and the first of them (by name) selected;
    // folders get no box.
    EXPECT_TRUE(folder->isExpanded());
    // Of the two new channels, "Kanał RDF" sorts first by name and is the one selected.
    EXPECT_EQ(tree->currentItem(), item_named(tree, QStringLiteral("Kanał RDF")));
    EXPECT_FALSE(folder->data(0, Qt::CheckStateRole).isValid());
    // Pressing a folder ticks nothing but still shows its title in the description.
    press(tree, folder);
    EXPECT_EQ(wizard->liczba_zaznaczonych_nodow(), 0);
    EXPECT_EQ(wizard->description_title(), QStringLiteral("Kategoria"));
    press(tree, rss);
    EXPECT_EQ(rss->checkState(0), Qt::Checked);
    EXPECT_EQ(wizard->description_title(), QStringLiteral("Kanał RSS"));

    // With a catalog row ticked, Dalej on the first page finishes at once through the catalog
    // road, and the typed address is never added, as the last check proves.
    wizard->adres_edt()->setText(server_.feed(QStringLiteral("atom.xml")));
    wizard->DalejClick();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);

    TKanalTree row;
    load_tree_row(db(), 40, row);
    EXPECT_EQ(row.kanal_ukryty, 0);
    EXPECT_NE(row.kanal_channel_id, 0);
    // The new mark is cleared on the stored channel row, which also gets a channel record.
    EXPECT_EQ(row.kanal_nowykanal, 0);
    TKanalTree parent;
    load_tree_row(db(), 31, parent);
    EXPECT_EQ(parent.kanal_ukryty, 0);
    TKanalTree unticked;
    load_tree_row(db(), 41, unticked);
    EXPECT_EQ(unticked.kanal_ukryty, 1);
    EXPECT_EQ(items_of(row.kanal_channel_id), feed_items(QStringLiteral("rss2_full.xml")));
    EXPECT_EQ(row_of_link(server_.feed(QStringLiteral("atom.xml"))).kanal_id, -1);
}

// The folder row carries the new mark too, so two marks are counted before the cancel and none
// after.
TEST_P(WizardTest, CancelClearsTheNewChannelMarks) {
    add_catalog_row(31, QStringLiteral("Kategoria"), kKindFolder, -1, 1);
    add_catalog_row(40, QStringLiteral("Nowy"), kKindChannel, 31, 1);
    ASSERT_EQ(count_new_channels(db()), 2);
    auto wizard = make_wizard();
    QTest::mouseClick(wizard->cancel_button(), Qt::LeftButton);
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_EQ(count_new_channels(db()), 0);
}

// Request 1 is the very first download of the typed address, so the cancel lands in the earliest
// step of the search.
TEST_P(WizardTest, CancelDuringTheSearchStopsItAndCloses) {
    add_catalog_row(40, QStringLiteral("Nowy"), kKindChannel, -1, 1);
    server_.set_page("wolna.html", R"(<link rel="alternate" type="application/rss+xml"
href="/fixtures/feeds/rdf.xml">)");
    auto wizard = make_wizard();
    // "Anuluj" is clicked while the first download of the typed address
    // waits for the server: the window still handles the click.
    bool disabled_while_searching = false;
    // arrived runs on the server's thread; the queued invoke moves the checks and the click onto
    // the wizard's thread, where DalejClick is still waiting.
    server_.hold_request(1, [&] {
        QMetaObject::invokeMethod(
            wizard.get(),
            [&] {
                disabled_while_searching = !wizard->next_button()->isEnabled() &&
                                           !wizard->back_button()->isEnabled() &&
                                           wizard->cancel_button()->isEnabled();
                QTest::mouseClick(wizard->cancel_button(), Qt::LeftButton);
            },
            Qt::QueuedConnection);
    });
    // The server never releases the held download: the cancel alone ends it.
    wizard->adres_edt()->setText(server_.held_page(QStringLiteral("wolna.html")));
    wizard->DalejClick();
    // Only Cancel stays enabled while the search runs.
    EXPECT_TRUE(disabled_while_searching);
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_FALSE(wizard->isVisible());
    // True means the client dropped the connection while spaces were still being sent, before the
    // page text.
    EXPECT_TRUE(server_.wait_until_held_request_ends())
        << "the held download ran on to the page after the cancel";
    // The aborted download left its file as every failed one does: without the page.
    QFile download(QDir(tmp_folder()).filePath(QLatin1String(kDiscoveryFeedFile)));
    ASSERT_TRUE(download.open(QIODevice::ReadOnly));
    EXPECT_FALSE(download.readAll().contains("rdf.xml"));
    // A count of 1 means no later /held/ request arrived after the cancelled one.
    EXPECT_EQ(server_.held_page_requests(), 1) << "the search went on after the cancel";
    EXPECT_EQ(count_new_channels(db()), 0);
}

// Three items with their own titles and guids but one shared link.
constexpr char kSharedLinkFeed[] = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0"><channel><title>Wspólny link</title><link>http://127.0.0.1/</link>
<item><title>Pierwsza</title><link>http://127.0.0.1/news</link><guid isPermaLink="false">a1</guid></item>
<item><title>Druga</title><link>http://127.0.0.1/news</link><guid isPermaLink="false">a2</guid></item>
<item><title>Trzecia</title><link>http://127.0.0.1/news</link><guid isPermaLink="false">a3</guid></item>
</channel></rss>)";

// Three items share one link but have distinct guids and titles: all three are stored, and all are
// marked new.
TEST_P(WizardTest, FirstItemsAreToldApartAsTheFetcherTellsThemApart) {
    server_.set_page("wspolny.xml", kSharedLinkFeed);
    const QString address = server_.page(QStringLiteral("wspolny.xml"));
    NewChannelSettings settings;
    const QList<int> added = wczytaj_zaakceptowane_kanaly(db(), {address}, settings, direct(), {});
    ASSERT_EQ(added.size(), 1);
    TKanalTree row;
    load_tree_row(db(), added.first(), row);
    EXPECT_EQ(items_of(row.kanal_channel_id), 3);
    EXPECT_EQ(items_of(row.kanal_channel_id, QStringLiteral("AND item_nowy=1")), 3);
    // Stored a second time (the catalog road on a visible channel): nothing twice.
    EXPECT_EQ(store_first_items(db(), row, direct()), 0);
    EXPECT_EQ(items_of(row.kanal_channel_id), 3);
}

TEST_P(WizardTest, SubscribedAddressIsShownAsSuchAndNotAddedAgain) {
    const QString atom = server_.feed(QStringLiteral("atom.xml"));
    NewChannelSettings settings;
    ASSERT_EQ(wczytaj_zaakceptowane_kanaly(db(), {atom}, settings, direct(), {}).size(), 1);
    const TKanalTree first = row_of_link(atom);
    // A subscribed channel is named as its title followed by its address in parentheses, which is
    // the form the messages below use.
    const QString named = first.kanal_nazwa + QStringLiteral(" (") + atom + QLatin1Char(')');

    // Typed again: listed, greyed, not tickable, and named in a message.
    auto wizard = make_wizard();
    wizard->adres_edt()->setText(atom);
    wizard->DalejClick();
    ASSERT_EQ(wizard->current_page(), 1);
    QTableWidget* grid = wizard->address_grid();
    ASSERT_EQ(grid->rowCount(), 1);
    // The already-subscribed row's tick cell is disabled, so Dalej stays off even with one row
    // listed.
    EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(grid->item(0, 1)->text().endsWith(QStringLiteral(" (już subskrybowany: ") +
                                                  first.kanal_nazwa + QLatin1Char(')')));
    EXPECT_EQ(messages_,
              QStringList{QStringLiteral("Ten kanał jest już subskrybowany:\n") + named});
    EXPECT_FALSE(wizard->next_button()->isEnabled());

    // Handed to the road anyway, also twice and as a variant: named, not added.
    messages_.clear();
    const int channels = count(QStringLiteral("SELECT count(*) FROM tb_kanaltree"));
    // Both the exact address and the one with a trailing slash count as subscribed; nothing is
    // added, the tree row count is unchanged, and a single plural message lists each entry on its
    // own line.
    const QList<int> added =
        wczytaj_zaakceptowane_kanaly(db(), {atom, atom + QLatin1Char('/')}, settings, direct(),
                                     [this](const QString& text) { messages_.append(text); });
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree")), channels);
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Te kanały są już subskrybowane:\n") + named +
                                     QLatin1Char('\n') + first.kanal_nazwa + QStringLiteral(" (") +
                                     atom + QStringLiteral("/)")});
}

// A duplicate inside one call adds a single channel and gives one singular already-subscribed
// message for the second copy.
TEST_P(WizardTest, SameAddressTickedTwiceAddsOneChannel) {
    const QString rdf = server_.feed(QStringLiteral("rdf.xml"));
    QStringList messages;
    const QList<int> added =
        wczytaj_zaakceptowane_kanaly(db(), {rdf, rdf}, NewChannelSettings{}, direct(),
                                     [&](const QString& text) { messages.append(text); });
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_channel_link=?"),
                    {rdf}),
              1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Ten kanał jest już subskrybowany:")));
}

// The folder dialog is replaced by a stub that records the place it was asked for and saves a
// "Sport" folder under place.selected_id.
TEST_P(WizardTest, NewFolderOnlyUnderUserFolders) {
    add_folder(QStringLiteral("Moje"));
    TKanalTree channel;
    channel.kanal_nazwa = QStringLiteral("Kanał");
    channel.kanal_typ = kKindChannel;
    channel.kanal_parent = kTreeRootId;
    save_tree_row(db(), channel);
    std::optional<TActParentText> asked;
    auto wizard = make_wizard();
    wizard->set_folder_dialog([&](QWidget*, const TActParentText& place) {
        asked = place;
        TKanalTree row;
        row.kanal_nazwa = QStringLiteral("Sport");
        row.kanal_typ = kKindFolder;
        row.kanal_parent = place.selected_id;
        save_tree_row(db(), row);
        return std::optional<TKanalTree>(row);
    });
    QTreeWidget* tree = wizard->folder_tree();
    tree->setCurrentItem(nullptr);
    // With no selection the wizard gives a message and never calls the dialog.
    wizard->dodaj_katalog_btnClick();
    tree = wizard->folder_tree();
    tree->setCurrentItem(item_named(tree, QStringLiteral("Kanał")));
    // A channel row cannot take a subfolder: a second message, and still no dialog call.
    wizard->dodaj_katalog_btnClick();
    EXPECT_EQ(messages_, (QStringList{QStringLiteral("Zaznacz jakąś gałąź w drzewku"),
                                      QStringLiteral("Dla katalogu tego typu nie można założyć "
                                                     "podkatalogu")}));
    EXPECT_FALSE(asked.has_value());

    tree->setCurrentItem(item_named(tree, QStringLiteral("Moje")));
    wizard->dodaj_katalog_btnClick();
    ASSERT_TRUE(asked.has_value());
    EXPECT_EQ(asked->selected_text, QStringLiteral("Moje"));
    // "Moje" was added under the root, so the place's parent_id is kTreeRootId.
    EXPECT_EQ(asked->parent_id, kTreeRootId);
    ASSERT_NE(tree->currentItem(), nullptr);
    // The folder the dialog returns becomes the current item, under the folder that was selected.
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Sport"));
    EXPECT_EQ(tree->currentItem()->parent()->text(0), QStringLiteral("Moje"));
}

// Instantiates every TEST_P above through NEWSVANE_BOTH_ENGINES.
NEWSVANE_BOTH_ENGINES(WizardTest);

} // namespace
} // namespace newsvane::test
