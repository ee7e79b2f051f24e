// Where the main window goes and how it comes back: closing with and without
// a notification area, a second start, and the layout kept in sys.ini.
#include "reader_fixture.h"

#include "integration/settings_file.h"
#include "reader/item_list_model.h"
#include "reader/startup.h"
#include "reader/tray.h"
#include "reader/window_placement.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QTest>

#include <thread>

namespace newsvane::test {
namespace {

class WindowPlaceTest : public ReaderTest, public ::testing::WithParamInterface<Engine> {
  protected:
    WindowPlaceTest() : ReaderTest(GetParam()) {}

    void open_shown(bool tray) {
        open_window();
        window->tray().set_available(tray);
        window->resize(1022, 702);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // A second start of the reader, from another thread as from another
    // process; true when the running reader answered.
    bool second_start() {
        bool delivered = false;
        bool done = false;
        std::thread start([&] {
            delivered = show_running_reader();
            done = true;
        });
        wait_until([&] { return done; }, 10000);
        start.join();
        return delivered;
    }

    double list_share() const {
        const QList<int> sizes = window->horizontal_splitter()->sizes();
        return double(sizes[0]) / double(sizes[0] + sizes[1]);
    }
};

// However the window was left (hidden in the tray, minimised to the task bar
// without one), a second start brings it back, shown, raised and active.
TEST_P(WindowPlaceTest, SecondStartBringsTheWindowBack) {
    const struct {
        bool tray;
        bool maximised;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tray " << c.tray << ", maximised " << c.maximised);
        open_shown(c.tray);
        ASSERT_TRUE(window->listen_for_messages());
        if (c.maximised)
            window->showMaximized();
        EXPECT_FALSE(window->close());
        if (c.tray)
            EXPECT_TRUE(wait_until([&] { return !window->isVisible(); }));
        else
            EXPECT_TRUE(wait_until([&] { return window->isMinimized() && window->isVisible(); }));

        EXPECT_TRUE(second_start());
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(window->isMaximized(), c.maximised) << "comes back as it was left";
        // The offscreen platform leaves QApplication's active widget unset
        // when the focus window comes back unchanged; the window's own handle
        // is what the desktop activates.
        EXPECT_TRUE(
            wait_until([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
        window.reset();
    }
}

// The first close to the tray of an installation says where the reader went;
// later closes, in this run or the next, say nothing. "Koniec" hides the same way.
TEST_P(WindowPlaceTest, FirstCloseToTheTrayShowsTheBalloonOnce) {
    const QString note = QStringLiteral("Newsvane działa dalej w zasobniku systemowym");
    open_shown(true);
    EXPECT_TRUE(window->tray().last_balloon_text().isEmpty());
    window->koniec_action()->trigger();
    EXPECT_TRUE(wait_until([&] { return !window->isVisible(); }));
    EXPECT_EQ(window->tray().last_balloon_title(), QStringLiteral("Newsvane"));
    EXPECT_EQ(window->tray().last_balloon_text(), note);

    window->tray().show_balloon(QStringLiteral("Newsvane"), QStringLiteral("inny"), 1);
    window->pokaz();
    window->close();
    EXPECT_TRUE(wait_until([&] { return !window->isVisible(); }));
    EXPECT_EQ(window->tray().last_balloon_text(), QStringLiteral("inny"));

    open_shown(true);
    window->close();
    EXPECT_TRUE(wait_until([&] { return !window->isVisible(); }));
    EXPECT_TRUE(window->tray().last_balloon_text().isEmpty());
    EXPECT_FALSE(window->state().zamykanie) << "the program keeps running";
}

// On first start the list takes about two fifths of the right side, at the
// first size and after the window grows to a whole 1366 x 768 screen.
TEST_P(WindowPlaceTest, FirstStartGridTakesTwoFifthsOfTheRightSide) {
    open_shown(true);
    EXPECT_NEAR(list_share(), 0.4, 0.03);
    EXPECT_EQ(window->vertical_splitter()->sizes().first(), 259);
    window->resize(1366, 740);
    EXPECT_TRUE(wait_until([&] { return window->height() == 740; }));
    EXPECT_NEAR(list_share(), 0.4, 0.03);
}

// Window size, splitters, the "Widok" layout and column widths come back at
// the next start; each layout keeps its own sizes when switched back to.
TEST_P(WindowPlaceTest, LayoutIsKeptInSysIniAndPerWidok) {
    open_shown(true);
    window->resize(1100, 720);
    window->vertical_splitter()->setSizes({310, 700});
    window->horizontal_splitter()->setSizes({300, 300});
    window->grid()->setColumnWidth(kColumnTitle, 333);
    const QList<int> tree = window->vertical_splitter()->sizes();
    const QList<int> list = window->horizontal_splitter()->sizes();

    window->layout_actions()[1]->trigger();
    EXPECT_EQ(window->vertical_splitter()->sizes().first(), 1);
    window->layout_actions()[2]->trigger();
    EXPECT_EQ(window->horizontal_splitter()->sizes().first(), 200);
    window->horizontal_splitter()->setSizes({250, 350});
    const QList<int> list2 = window->horizontal_splitter()->sizes();
    window->layout_actions()[0]->trigger();
    EXPECT_EQ(window->vertical_splitter()->sizes(), tree) << "the tree is as wide as before";
    EXPECT_EQ(window->horizontal_splitter()->sizes(), list);
    window->layout_actions()[2]->trigger();
    EXPECT_EQ(window->horizontal_splitter()->sizes(), list2);
    window->close();
    EXPECT_TRUE(wait_until([&] { return !window->isVisible(); }));

    EXPECT_EQ(read_setting(QStringLiteral("okno"), QStringLiteral("widok")), QStringLiteral("2"));
    EXPECT_FALSE(read_setting(QStringLiteral("okno"), QStringLiteral("geometria")).isEmpty());
    open_window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(1100, 720));
    EXPECT_EQ(window->current_layout(), 2);
    EXPECT_EQ(window->horizontal_splitter()->sizes(), list2);
    EXPECT_EQ(window->grid()->columnWidth(kColumnTitle), 333);
    window->layout_actions()[0]->trigger();
    EXPECT_EQ(window->vertical_splitter()->sizes(), tree);
    EXPECT_EQ(window->horizontal_splitter()->sizes(), list);
}

NEWSVANE_BOTH_ENGINES(WindowPlaceTest);

TEST(WindowPlacement, SizesTextRoundTripAndBadText) {
    EXPECT_EQ(sizes_text({259, 760}), QStringLiteral("259,760"));
    const struct {
        const char* text;
        QList<int> sizes;
    } cases[] = {
        {"259,760", {259, 760}}, {" 1 , 2 ", {1, 2}}, {"", {}}, {"a,1", {}}, {"-5,3", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizes_from_text(QString::fromLatin1(c.text)), c.sizes) << c.text;
}

} // namespace
} // namespace newsvane::test
