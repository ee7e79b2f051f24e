/*
 * Tests for the reader's main window, built on the ReaderTest fixture. Each case calls open_window
 * first and then works the window through its actions, tray, splitters, timers and menus. It
 * checks what becomes visible or enabled, which signals fire, and the counters the fixture's db
 * keeps. Effects that arrive later through the event loop are polled with wait_until, never
 * assumed to be immediate.
 */
#include "reader_fixture.h"

#include "integration/folders.h"
#include "integration/page_view.h"
#include "integration/server_addresses.h"
#include "integration/settings_file.h"
#include "integration/system_network.h"
#include "reader/icons.h"
#include "reader/tray.h"
#include "storage/tree_store.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineView>

namespace newsvane::test {
namespace {

// Empty subclass: all set-up comes from ReaderTest, and the TEST_F cases below are grouped under
// this name.
class MainWindowTest : public ReaderTest {};

TEST_F(MainWindowTest, IsFoundByClassAndCaptionAndLoadsEveryImageList) {
    open_window();
    EXPECT_EQ(window->objectName(), QStringLiteral("TfrmMain"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Newsvane"));
    // Each count is the number of images that list loaded from the program's icon folders, so a
    // missing or unreadable file lowers it.
    const IconLists& icons = window->icons();
    EXPECT_FALSE(icons.logo.isNull());
    EXPECT_EQ(icons.zakladki.size(), 6);
    EXPECT_EQ(icons.tree.size(), 9);
    EXPECT_EQ(icons.popuptree.size(), 6);
    EXPECT_EQ(icons.imagetrayok.size(), 5);
    EXPECT_EQ(icons.menugrid.size(), 11);
    EXPECT_EQ(icons.przeczytane.size(), 2);
    EXPECT_EQ(icons.global_menu.size(), 7);
    EXPECT_EQ(icons.navigator.size(), 2);
    EXPECT_EQ(window->navigation_pane()->itemText(0), QStringLiteral("Kanały"));
    EXPECT_EQ(window->navigation_pane()->itemText(1), QStringLiteral("Wyszukiwanie"));
}

// The folder holds a valid 0.ico, an unreadable 1.ico, no 2.ico and a valid 3.ico. With 3 passed
// as the second argument, two entries come back: the broken and absent files leave no gap.
TEST_F(MainWindowTest, UnreadableIconFilesAreSkippedAndLaterOnesMoveUp) {
    QTemporaryDir dir;
    // A real icon shipped with the program, so the two copies are files the loader can read.
    const QString source = program_file(QStringLiteral("img/icons/tree/3.ico"));
    ASSERT_TRUE(QFile::copy(source, dir.filePath(QStringLiteral("0.ico"))));
    QFile broken(dir.filePath(QStringLiteral("1.ico")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not an icon");
    broken.close();
    ASSERT_TRUE(QFile::copy(source, dir.filePath(QStringLiteral("3.ico"))));
    EXPECT_EQ(load_image_list(dir.path(), 3).size(), 2);
}

// The tray is forced available here, so hiding to it is possible. Closing and "koniec" only hide
// the window; the tray's quit action alone sets zamykanie and emits the end signal.
TEST_F(MainWindowTest, ClosingHidesToTheTrayAndOnlyZakonczEnds) {
    open_window();
    window->tray().set_available(true);
    QSignalSpy end(window.get(), &MainWindow::program_end_requested);
    window->show();
    // close() returning false means the close was refused, not that the window stayed on screen.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(wait_until([&] { return !window->isVisible(); }));
    // pokaz brings the window back, and the next check shows it returns maximised.
    window->pokaz();
    window->koniec_action()->trigger();
    EXPECT_TRUE(wait_until([&] { return !window->isVisible(); }));
    EXPECT_FALSE(window->state().zamykanie);
    EXPECT_EQ(end.count(), 0);

    window->pokaz();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMaximized());
    window->tray().quit_action()->trigger();
    EXPECT_TRUE(window->state().zamykanie);
    EXPECT_EQ(end.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

// With no tray, closing minimises instead of hiding, so the window stays visible. The Plik menu
// then carries the show and quit commands the tray would otherwise hold.
TEST_F(MainWindowTest, WithoutANotificationAreaClosingMinimisesAndPlikOffersTheTrayCommands) {
    open_window();
    ASSERT_FALSE(window->tray().available()); // offscreen has none
    EXPECT_TRUE(window->plik_pokaz_action()->isVisible());
    EXPECT_TRUE(window->plik_zakoncz_action()->isVisible());
    window->show();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(wait_until([&] { return window->isMinimized(); }));
    EXPECT_TRUE(window->isVisible());
    window->plik_pokaz_action()->trigger();
    EXPECT_FALSE(window->isMinimized());
    // The spy starts after the close, so its count covers only the quit command.
    QSignalSpy end(window.get(), &MainWindow::program_end_requested);
    window->plik_zakoncz_action()->trigger();
    EXPECT_EQ(end.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, TrayMenuAndAnimation) {
    open_window();
    Tray& tray = window->tray();
    // Exactly two entries, in this order: "Zakończ" first, then "Pokaż".
    ASSERT_EQ(tray.menu()->actions().size(), 2);
    EXPECT_EQ(tray.menu()->actions()[0]->text(), QStringLiteral("Zakończ"));
    EXPECT_EQ(tray.menu()->actions()[1]->text(), QStringLiteral("Pokaż"));
    const int first = tray.frame();
    // The animation advances on its own; up to 3000 ms is allowed for the frame to change.
    EXPECT_TRUE(wait_until([&] { return tray.frame() != first; }, 3000));
    emit tray.double_clicked();
    EXPECT_TRUE(window->isVisible());
    // Showing the window from a double click resets the animation to frame 0.
    EXPECT_EQ(tray.frame(), 0);
}

TEST_F(MainWindowTest, WidokLayoutsSetThePanelSizes) {
    open_window();
    // The fixed size makes the start splitter widths reproducible; 259 is the tree width at this
    // size.
    window->resize(1022, 702);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->vertical_splitter()->sizes().first(), 259);
    // The list height depends on the window size, so it is recorded here and not written into the
    // table.
    const int start_list_height = window->horizontal_splitter()->sizes().first();
    // A layout shown for the first time takes the table's sizes; the start
    // layout, "Kanały, newsy i przeglądarka", gets back the sizes it had.
    const struct {
        int layout;
        int tree_width;
        int list_height;
    } cases[] = {{1, 1, 1}, {2, 1, 200}, {0, 259, start_list_height}};
    for (const auto& c : cases) {
        // Labels any failure with the layout index being tested.
        SCOPED_TRACE(c.layout);
        window->layout_actions()[c.layout]->trigger();
        EXPECT_EQ(window->vertical_splitter()->sizes().first(), c.tree_width);
        EXPECT_EQ(window->horizontal_splitter()->sizes().first(), c.list_height);
    }
    EXPECT_EQ(window->layout_actions()[0]->text(), QStringLiteral("Kanały, newsy i przeglądarka"));
}

// The commands that open an address of the maker's server are greyed while
// the address is empty and usable once sys.ini names one.
TEST_F(MainWindowTest, ServerCommandsAreDisabledWithoutTheirAddress) {
    open_window();
    const QList<QAction*> actions = window->server_actions();
    QStringList captions;
    for (QAction* action : actions) {
        captions.append(action->text());
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    // The three server commands, in menu order.
    EXPECT_EQ(captions, QStringList({QStringLiteral("Największy polski katalog RSS"),
                                     QStringLiteral("Pomoc programu"), QStringLiteral("Kontakt")}));
    // Only the web-site address is set, yet the first two commands become usable. The contact
    // command needs its own key.
    write_setting(QStringLiteral("serwer"), server_address_key(ServerAddress::WebSite),
                  QStringLiteral("http://127.0.0.1/newsvane"));
    // The menu that holds these actions re-checks their addresses when it is about to open;
    // emitting the signal runs that check without showing the menu.
    emit qobject_cast<QMenu*>(actions[1]->parent())->aboutToShow();
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_FALSE(actions[2]->isEnabled());
    write_setting(QStringLiteral("serwer"), server_address_key(ServerAddress::Contact),
                  QStringLiteral("kontakt@example.com"));
    // Calling the update directly has the same effect as opening the menu.
    window->update_server_commands();
    EXPECT_TRUE(actions[2]->isEnabled());
}

TEST_F(MainWindowTest, StartArgumentOpensTheWizardAfterASecond) {
    // The blanks around the start argument are trimmed before it reaches the wizard.
    open_window({QStringLiteral("  http://127.0.0.1/feed.xml ")});
    QStringList addresses;
    // Replaces the real wizard with a stub that records the address it is given and reports
    // success.
    window->set_wizard([&](QWidget*, const QString& address) {
        addresses.append(address);
        return WizardResult{true, 0};
    });
    window->show();
    select(kTreeBookmarksId);
    // Right after showing, the wizard has not run yet: it is started by a delay, not by show().
    EXPECT_TRUE(addresses.isEmpty());
    ASSERT_TRUE(wait_until([&] { return !addresses.isEmpty(); }, 3000));
    EXPECT_EQ(addresses, QStringList({QStringLiteral("http://127.0.0.1/feed.xml")}));
    // After the wizard returns, the tree selection has moved from the bookmarks node to the start
    // node.
    EXPECT_EQ(ChannelTree::node_id(window->tree()->selected_node()), kTreeStartId);
}

TEST_F(MainWindowTest, WithoutArgumentsNoWizardOpens) {
    open_window();
    bool opened = false;
    window->set_wizard([&](QWidget*, const QString&) {
        opened = true;
        return WizardResult{true, 0};
    });
    window->show();
    // The condition never holds, so this simply waits 1300 ms, longer than the wizard's delay in
    // the case with an argument.
    wait_until([] { return false; }, 1300);
    EXPECT_FALSE(opened);
}

TEST_F(MainWindowTest, StartupTimerStartsMaintenanceOncePerRun) {
    open_window();
    // Shortened from its normal interval so the start-up work runs within the test.
    window->konfiguruj_kanaly_timer().setInterval(10);
    window->konfiguruj_kanaly_timer().start();
    ASSERT_TRUE(wait_until([&] { return db->startup_done() != 0; }, 3000));
    // The timer stops itself once the work is done, so start-up maintenance runs only once per
    // run.
    EXPECT_FALSE(window->konfiguruj_kanaly_timer().isActive());
    EXPECT_TRUE(window->status_panel()->text().isEmpty());
}

// The catalog refresh of the start-up timer writes "Wczytuję: " lines; the
// panel is empty once the start-up work is done.
TEST_F(MainWindowTest, StartupTimerLeavesTheStatusBarEmptyAfterTheCatalogRefresh) {
    // A catalog with one hidden channel marked as coming from the catalog, under parent 1. It is
    // written before the window opens so the refresh can read it.
    home.write("serwer/kanaly.xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KanalyNewsvane><KanalTreePozycja>"
               "<kanal_id>41</kanal_id><kanal_nazwa>Nowy z katalogu</kanal_nazwa>"
               "<kanal_typ>3</kanal_typ><kanal_parent>1</kanal_parent><kanal_ukryty>1"
               "</kanal_ukryty><kanal_newsvane>1</kanal_newsvane></KanalTreePozycja>"
               "</KanalyNewsvane>\n");
    // A file URL lets the catalog refresh read the local file instead of a server.
    write_setting("serwer", "katalog",
                  QUrl::fromLocalFile(home.file("serwer/kanaly.xml")).toString());
    open_window();
    window->konfiguruj_kanaly_timer().setInterval(10);
    window->konfiguruj_kanaly_timer().start();
    ASSERT_TRUE(wait_until([&] { return db->startup_done() != 0; }, 3000));
    // The start-up pass refreshed the catalog exactly once.
    EXPECT_EQ(db->catalog_refreshed(), 1);
    EXPECT_EQ(count_new_channels(*db), 1) << "the catalog was read";
    EXPECT_EQ(window->status_panel()->text(), QString());
}

// Without reachability hosts the system's answer decides; when it reports the
// network back, the start-up work runs at once.
TEST_F(MainWindowTest, StartupWorkWaitsForTheNetworkAndRunsWhenItComesBack) {
    open_window();
    // A watch of its own, fed by hand, connected to the window's handler for a restored network.
    SystemNetworkWatch network;
    QObject::connect(&network, &SystemNetworkWatch::came_back, window.get(),
                     &MainWindow::network_came_back);
    network.take_reachability(QNetworkInformation::Reachability::Disconnected);
    window->konfiguruj_kanaly_timer().setInterval(10);
    window->konfiguruj_kanaly_timer().start();
    ASSERT_TRUE(wait_until(
        [&] { return window->status_panel()->text() == QStringLiteral("Brak połączenia"); }));
    EXPECT_EQ(db->startup_done(), 0);
    // A 60-second interval cannot fire during the test, so the run checked below must come from
    // the came_back signal.
    window->konfiguruj_kanaly_timer().setInterval(60000);
    window->konfiguruj_kanaly_timer().start();

    network.take_reachability(QNetworkInformation::Reachability::Online);
    // Checked with no wait: a returning network runs the start-up work at once and stops the
    // timer.
    EXPECT_EQ(db->startup_done(), 1);
    EXPECT_FALSE(window->konfiguruj_kanaly_timer().isActive());
    EXPECT_EQ(window->status_panel()->text(), QString());
}

TEST_F(MainWindowTest, TreeMenuHasItsSeparatorAfterDodajKanal) {
    open_window();
    const QList<QAction*> actions = window->tree_menu()->actions();
    // Seven entries; a separator sits at index 2, right after "Dodaj Kanał".
    ASSERT_EQ(actions.size(), 7);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Dodaj Kanał"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), QStringLiteral("Pobierz Newsy"));
}

TEST_F(MainWindowTest, OpensCentredAndReloadsTheBannerWhenShown) {
    open_window();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window's centre lies within 2 pixels of the screen's centre.
    EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 2);
    QSignalSpy loads(window->banner(), &PageView::loadFinished);
    window->show();
    ASSERT_TRUE(wait_until([&] { return loads.count() > 0; }));
    // The loads of creation and first showing have settled.
    QTest::qWait(500);
    const int before = int(loads.count());
    window->hide();
    window->show();
    EXPECT_TRUE(wait_until([&] { return loads.count() > before; })) << before;
    // The local banner and start page need no web engine: no web view exists.
    EXPECT_EQ(window->banner()->title(), QStringLiteral("reklamarss"));
    EXPECT_TRUE(window->findChildren<QWebEngineView*>().isEmpty());
}

TEST_F(MainWindowTest, NewChannelsButtonFollowsTheCatalogMarks) {
    open_window();
    window->show();
    // Hidden at first: no row in the tree is marked as a new channel yet.
    EXPECT_FALSE(window->new_channels_action()->isVisible());
    TKanalTree marked = row(5000);
    marked.kanal_nowykanal = 1;
    save_tree_row(*db, marked);
    ASSERT_EQ(count_new_channels(*db), 1);
    // The mark is checked when the window is shown, so hiding and showing again is what reveals
    // the button.
    window->hide();
    window->show();
    EXPECT_TRUE(window->new_channels_action()->isVisible());
}

} // namespace
} // namespace newsvane::test
