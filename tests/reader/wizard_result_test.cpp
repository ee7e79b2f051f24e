// After the channel wizard has added a channel, the tree shows that channel
// and the list its items, whichever way the wizard was opened.
#include "item_list_support.h"
#include "reader_fixture.h"

#include "reader/message_handlers.h"
#include "reader/tree_view.h"

#include <functional>

namespace newsvane::test {
namespace {

class WizardResultTest : public ItemListTest {
  protected:
    // A wizard that adds a channel with one item and ends with OK.
    void wizard_adds_a_channel() {
        // The stub replaces the wizard dialog: it adds a channel under node 1, stores one item for
        // that channel's id and reports OK with the new tree id.
        window->set_wizard([this](QWidget*, const QString&) {
            added = add_channel(QStringLiteral("Z kreatora"), kTreeRootId);
            store(channel_id_of(added), QStringLiteral("Pierwsza wiadomość"));
            return WizardResult{true, added};
        });
    }

    int selected() const { return ChannelTree::node_id(window->tree()->selected_node()); }

    // Stays 0 until a stub runs, which the ASSERT_GT check relies on.
    int added = 0;
};

TEST_F(WizardResultTest, EveryWayIntoTheWizardEndsOnTheNewChannel) {
    // Two entry points: the add-channel action and the message handler that starts the wizard.
    // Both must end with the new channel selected and its one item listed.
    const std::function<void(MainWindow&)> ways[] = {
        [](MainWindow& w) { w.dodaj_kanal(); },
        [](MainWindow& w) { w.message_handlers().odbierzUruchomKreator(); },
    };
    for (const auto& open_wizard : ways) {
        wizard_adds_a_channel();
        open_wizard(*window);
        ASSERT_GT(added, 0);
        EXPECT_EQ(selected(), added);
        EXPECT_EQ(listed_titles(), QStringList{QStringLiteral("Pierwsza wiadomość")});
        // Moving to bookmarks between ways keeps the next check from passing on a selection left
        // over from the previous run.
        select(kTreeBookmarksId);
    }
}

using StartArgumentTest = ReaderTest;

TEST_F(StartArgumentTest, WizardOfTheStartArgumentEndsOnTheNewChannel) {
    open_window({QStringLiteral("http://127.0.0.1/kanal.xml")});
    int added = 0;
    window->set_wizard([&](QWidget*, const QString&) {
        added = add_channel(QStringLiteral("Z kreatora"), kTreeRootId);
        return WizardResult{true, added};
    });
    window->show();
    // The stub runs some time after show(), so the test polls for up to 3000 ms before checking
    // the selection.
    ASSERT_TRUE(wait_until([&] { return added > 0; }, 3000));
    EXPECT_TRUE(
        wait_until([&] { return ChannelTree::node_id(window->tree()->selected_node()) == added; }));
}

TEST_F(WizardResultTest, WizardThatAddsNothingLeavesTheReaderOnStart) {
    // Whether accepted or cancelled, a result with id 0 names no channel, so the selection goes
    // back to the start node.
    for (const bool accepted : {true, false}) {
        window->set_wizard([&](QWidget*, const QString&) { return WizardResult{accepted, 0}; });
        window->state().start_wybrany = false;
        window->message_handlers().odbierzUruchomKreator();
        EXPECT_EQ(selected(), kTreeStartId) << accepted;
    }
}

} // namespace
} // namespace newsvane::test
