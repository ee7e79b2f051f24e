/*
 * Tests the new-items notification pop-up against a temporary installation whose settings file
 * chooses the pop-up style and the display time. Each test writes the settings and builds a
 * two-channel database through the fixture. It then creates a NotificationPopup whose open
 * callback records every request in opened_, and checks the window flags, the listed lines, how
 * new flags are handled, the hide timer and where the window comes to rest. Two tests start the
 * vanemsg program as a separate process and require it to exit by itself with code 0.
 * open_database must run before make_popup, because the pop-up is built on db_.
 */
#include "popup/notification_popup.h"
#include "storage/connections.h"
#include "storage/item_store.h"
#include "storage/keyword_hunter.h"
#include "storage/query_module.h"
#include "storage/tree_store.h"
#include "support/temp_home.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace newsvane;
using newsvane::test::TempHome;

namespace {

// One recorded call of the open callback, with the four strings in the order the pop-up passes
// them.
struct Opened {
    QString address, caption, text, link;
};

// A temporary installation with two channels: "Sport" holding `sport_new`
// new items, "Nauka" holding one old item.
class PopupTest : public ::testing::Test {
  protected:
    // The installation must have a settings file selecting database type 0 before any test runs;
    // open_database replaces this file with one that also has the [ustawienia] section.
    void SetUp() override { home_.write("sys.ini", "[db]\ndbtype=0\n"); }

    // settings is raw ini text placed under [ustawienia], for example "stylpopup=0\ndsptime=10\n".
    // New flags are cleared before any item is added, so the number of new items equals sport_new:
    // the Nauka item is stored with nowy 0.
    void open_database(const QByteArray& settings, int sport_new) {
        home_.write("sys.ini", "[db]\ndbtype=0\n[ustawienia]\n" + settings);
        data_ = std::make_unique<Connections>();
        db_ = std::make_unique<QueryModule>(*data_, QueryModuleRole::reader);
        clear_new_flags(*db_);
        const int sport = add_channel("Sport", 7001);
        const int nauka = add_channel("Nauka", 7002);
        for (int i = 0; i < sport_new; ++i)
            add_item(sport, QStringLiteral("Mecz %1").arg(i), 1);
        add_item(nauka, "Stare odkrycie", 0);
    }

    // Stores a channel row directly under the tree root and returns the given id, which items then
    // use as item_chanel_id.
    int add_channel(const QString& name, int channel_id) {
        TKanalTree row;
        row.kanal_nazwa = name;
        row.kanal_typ = kKindChannel;
        row.kanal_parent = kTreeRootId;
        row.kanal_channel_id = channel_id;
        save_tree_row(*db_, row);
        return channel_id;
    }

    void add_item(int channel_id, const QString& title, int nowy) {
        TItem item;
        reset_item(item);
        item.item_chanel_id = channel_id;
        item.item_title = title;
        item.item_link = "http://127.0.0.1/" + title;
        item.item_category = "kat";
        item.item_nowy = nowy;
        ASSERT_TRUE(save_item(*db_, item, SaveMode::primary));
    }

    // The callback captures this, so it writes into opened_ of the fixture, which outlives every
    // pop-up a test creates.
    std::unique_ptr<NotificationPopup> make_popup() {
        return std::make_unique<NotificationPopup>(
            *db_, [this](const QString& a, const QString& c, const QString& t, const QString& l) {
                opened_.push_back({a, c, t, l});
            });
    }

    TempHome home_;
    std::unique_ptr<Connections> data_;
    std::unique_ptr<QueryModule> db_;
    std::vector<Opened> opened_;
};

} // namespace

TEST_F(PopupTest, ItemStyleListsNewItemsAndClearsEveryNewFlag) {
    // Item style with 3 new items. Before show the window is a hidden tool window that stays on
    // top, at a fixed 370x151.
    open_database("stylpopup=0\ndsptime=10\n", 3);
    auto popup = make_popup();
    EXPECT_EQ(popup->windowFlags() & Qt::Tool, Qt::Tool);
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(popup->size(), QSize(370, 151));
    EXPECT_FALSE(popup->isVisible());

    // Showing puts the count into the title, fills one grid row per new item and clears every new
    // flag in the database. It also starts the hide timer at dsptime seconds, here 10 × 1000 =
    // 10000 ms.
    popup->show();
    EXPECT_EQ(popup->windowTitle(), "Newsvane - Wiadomości ( 3 )");
    ASSERT_EQ(popup->grid()->rowCount(), 3);
    EXPECT_TRUE(popup->grid()->item(0, 0)->text().startsWith("Mecz"));
    EXPECT_TRUE(popup->grid()->item(0, 0)->font().italic());
    EXPECT_EQ(popup->grid()->item(0, 1)->text(), "kat");
    EXPECT_EQ(count_new_items(*db_), 0);
    EXPECT_TRUE(popup->hide_timer().isActive());
    EXPECT_EQ(popup->hide_timer().interval(), 10000);

    // Opening row 1 passes that row's title as the caption and its stored link as the address.
    popup->grid()->setCurrentCell(1, 0);
    popup->open_current_row();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].caption, popup->grid()->item(1, 0)->text());
    EXPECT_EQ(opened_[0].address, "http://127.0.0.1/" + opened_[0].caption);
    EXPECT_EQ(opened_[0].text, "Tarnwell - systemy informatyczne dla firm");
}

TEST_F(PopupTest, CountStyleListsOnlyChannelsWithNewItemsAndKeepsFlags) {
    // Count style lists a header, a blank line, and then one "name (count)" line per channel with
    // new items. Nauka's single item is old, so it gets no line. The grid stays hidden, the 2 new
    // flags survive, and with no dsptime the interval is 4000 ms.
    open_database("stylpopup=1\n", 2);
    auto popup = make_popup();
    popup->show();
    QStringList lines;
    for (int i = 0; i < popup->text_list()->count(); ++i)
        lines << popup->text_list()->item(i)->text();
    EXPECT_EQ(lines, (QStringList{"Newsvane Nowe wiadomości", "", "Sport (2)"}));
    EXPECT_FALSE(popup->grid()->isVisibleTo(popup.get()));
    EXPECT_EQ(count_new_items(*db_), 2);
    EXPECT_EQ(popup->hide_timer().interval(), 4000);
}

// A count query that fails leaves the list without channels; the pop-up
// still comes up and ends as usual.
TEST_F(PopupTest, CountStyleWithAFailingQueryShowsTheEmptyList) {
    // Dropping tb_item makes the count query fail. Neither construction nor show may throw, and
    // the hide timer still runs.
    open_database("stylpopup=1\n", 2);
    db_->exec_sql(QStringLiteral("DROP TABLE tb_item"));
    std::unique_ptr<NotificationPopup> popup;
    ASSERT_NO_THROW(popup = make_popup());
    popup->show();
    QStringList lines;
    for (int i = 0; i < popup->text_list()->count(); ++i)
        lines << popup->text_list()->item(i)->text();
    EXPECT_EQ(lines, (QStringList{"Newsvane Nowe wiadomości", ""}));
    EXPECT_TRUE(popup->hide_timer().isActive());
}

TEST_F(PopupTest, HideTimerEndsThePopupUnlessUnlocked) {
    // dsptime=1 gives a 1000 ms timer, so hidden_for_good is awaited for up to 3000 ms.
    open_database("stylpopup=0\ndsptime=1\n", 1);
    auto popup = make_popup();
    QSignalSpy ended(popup.get(), &NotificationPopup::hidden_for_good);
    popup->show();
    ASSERT_TRUE(ended.wait(3000));
    EXPECT_FALSE(popup->isVisible());

    // Unticking the lock box stops the timer, and the pop-up is still up 1500 ms later with no
    // signal emitted. Ticking the box again hides the pop-up at once and emits exactly one signal.
    auto held = make_popup();
    QSignalSpy held_ended(held.get(), &NotificationPopup::hidden_for_good);
    held->show();
    held->lock_box()->setChecked(false);
    EXPECT_FALSE(held->hide_timer().isActive());
    QTest::qWait(1500);
    EXPECT_TRUE(held->isVisible());
    EXPECT_EQ(held_ended.count(), 0);
    held->lock_box()->setChecked(true);
    EXPECT_FALSE(held->isVisible());
    EXPECT_EQ(held_ended.count(), 1);
}

TEST_F(PopupTest, SlidesUpToRestAboveThePanelAtTheRightEdge) {
    // With no items the pop-up still slides in. After 500 ms its frame's bottom and right edges
    // equal the work area's, because the expression reduces to work.bottom() and work.right(). The
    // title shows "( 0 )".
    open_database("stylpopup=0\n", 0);
    auto popup = make_popup();
    popup->slide_in();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::qWait(500);
    // The frame, title bar included, rests on the panel: nothing runs under it.
    EXPECT_EQ(popup->frameGeometry().bottom(), screen.bottom() - (screen.bottom() - work.bottom()));
    EXPECT_EQ(popup->frameGeometry().right(), screen.right() - (screen.right() - work.right()));
    EXPECT_EQ(popup->windowTitle(), "Newsvane - Wiadomości ( 0 )");
}

// Runs the program on the temporary installation until it ends by itself.
void run_to_its_end() {
    // The program is taken from NEWSVANE_STAGE_DIR and runs on the offscreen platform. It has 5 s
    // to start and 15 s to end, and it must end normally with exit code 0.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("NEWSVANE_STAGE_DIR") + "/vanemsg", {});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(program.waitForFinished(15000)) << "the pop-up should end by itself";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

TEST_F(PopupTest, ProgramShowsTheNewItemsAndEndsAfterTheDisplayTime) {
    // With dsptime=1 the program should end after about a second. New flags at zero afterwards
    // show that the item list was loaded and shown.
    open_database("stylpopup=0\ndsptime=1\n", 2);
    run_to_its_end();
    EXPECT_EQ(count_new_items(*db_), 0) << "the pop-up was never shown";
}

TEST_F(PopupTest, ProgramWithNothingNewEndsAtOnce) {
    // A 600-second display time would far exceed the 15 s wait, so ending in time shows that
    // nothing new means no display at all.
    open_database("stylpopup=0\ndsptime=600\n", 0);
    run_to_its_end();
}

TEST_F(PopupTest, RowsTouchedKeepThePopupOpenAndADoubleClickOpensTheItem) {
    // The first press of the click-then-double-click pair unticks "Zablokuj" and stops the timer.
    // The double click opens row 1 exactly once and leaves the pop-up visible.
    open_database("stylpopup=0\ndsptime=10\n", 3);
    auto popup = make_popup();
    popup->slide_in();
    QTableWidget* grid = popup->grid();
    ASSERT_TRUE(popup->lock_box()->isChecked());
    // A double click with "Zablokuj" still ticked (as the window system sends
    // it: a click, then the second press): the first press holds the pop-up.
    const QPoint second = grid->visualRect(grid->model()->index(1, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, second);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].caption, grid->item(1, 0)->text());
    EXPECT_EQ(opened_[0].address, "http://127.0.0.1/" + opened_[0].caption);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(popup->lock_box()->isChecked());
    EXPECT_FALSE(popup->hide_timer().isActive());
    // A single click on another row opens nothing and closes nothing.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(2, 0)).center());
    EXPECT_EQ(opened_.size(), 1u);
    EXPECT_TRUE(popup->isVisible());
    // Ticking the box again closes it, as before.
    QSignalSpy ended(popup.get(), &NotificationPopup::hidden_for_good);
    popup->lock_box()->setChecked(true);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(ended.count(), 1);
}

// Each case adds its own new items to channel 7001. The rowCount check relies on the previous
// case's pop-up having already cleared the earlier items' new flags when it was shown.
TEST_F(PopupTest, GrowsUpToTenRowsThenScrollsAndRestsInTheWorkArea) {
    struct Case {
        int items;
        int visible_rows;
        bool scrolls;
    };
    open_database("stylpopup=0\ndsptime=10\n", 0);
    // The visible height grows with the rows up to 10. With 12 items only 10 rows fit and the
    // scroll bar gets a positive maximum. The width stays 370, the height is never below 151, and
    // the frame rests in the work area's bottom-right corner.
    for (const Case c : {Case{3, 3, false}, Case{8, 8, false}, Case{12, 10, true}}) {
        for (int i = 0; i < c.items; ++i)
            add_item(7001, QStringLiteral("Wynik %1 z %2").arg(i).arg(c.items), 1);
        auto popup = make_popup();
        popup->slide_in();
        // Geometry is checked only after the slide has finished, with up to 5 s allowed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->sliding(); }, 5000)) << c.items;
        QTableWidget* grid = popup->grid();
        ASSERT_EQ(grid->rowCount(), c.items);
        EXPECT_GE(popup->height(), 151) << c.items;
        EXPECT_EQ(popup->width(), 370) << c.items;
        EXPECT_GE(grid->viewport()->height(), c.visible_rows * grid->rowHeight(0)) << c.items;
        EXPECT_EQ(grid->verticalScrollBar()->maximum() > 0, c.scrolls) << c.items;
        const QRect work = popup->screen()->availableGeometry();
        EXPECT_TRUE(work.contains(popup->frameGeometry())) << c.items;
        EXPECT_EQ(popup->frameGeometry().bottom(), work.bottom()) << c.items;
        EXPECT_EQ(popup->frameGeometry().right(), work.right()) << c.items;
    }
}

TEST_F(PopupTest, NothingNewMeansNothingToShow) {
    // has_news is false while no item is new. It becomes true for a pop-up made after one new item
    // is added.
    open_database("stylpopup=0\n", 0);
    EXPECT_FALSE(make_popup()->has_news());
    add_item(7001, QStringLiteral("Gol"), 1);
    EXPECT_TRUE(make_popup()->has_news());
}
