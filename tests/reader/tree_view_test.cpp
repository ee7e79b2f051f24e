/*
 * Checks how the reader's channel tree is built from tree rows: which rows get a node and under
 * which parent, which icon indices each node carries, which folders start expanded, how a folder's
 * nested folder ids are listed, and what gets selected on show and for a balloon target. Every
 * test adds its rows before calling open_window(), then looks nodes up by id with node().
 */
#include "reader_fixture.h"

#include "reader/main_state.h"

#include <QTreeWidgetItemIterator>

namespace newsvane::test {
namespace {

// Icon indices a node carries in its item data, read back so a test can compare them with the
// expected set without comparing QIcon images.
struct NodeIcons {
    int image;
    int selected;
};

// Both values come from column 0; QVariant::toInt() yields 0 for a role never set, so a missing
// index reads as 0, not as an error.
NodeIcons icons_of(QTreeWidgetItem* node) {
    return {node->data(0, kNodeImageRole).toInt(), node->data(0, kNodeSelectedRole).toInt()};
}

class TreeViewTest : public ReaderTest {};

// A hidden folder gets no node, and neither does a channel under it nor one whose parent id 987654
// does not exist; a visible channel lands under its folder, and that folder under the root node.
TEST_F(TreeViewTest, BuildsVisibleRowsOnlyAndLeavesOrphansOut) {
    const int folder = add_row(QStringLiteral("Moje"), kKindFolder, kTreeRootId);
    const int hidden = add_row(QStringLiteral("Ukryty"), kKindFolder, kTreeRootId, 0, 1);
    const int orphan = add_channel(QStringLiteral("Sierota"), hidden);
    const int gone_parent = add_channel(QStringLiteral("Zgubiony"), 987654);
    const int child = add_channel(QStringLiteral("Dziecko"), folder);
    open_window();

    ChannelTree* tree = window->tree();
    EXPECT_TRUE(node(folder));
    EXPECT_EQ(node(child)->parent(), node(folder));
    EXPECT_EQ(node(folder)->parent(), node(kTreeRootId));
    EXPECT_FALSE(node(hidden));
    EXPECT_FALSE(node(orphan));
    EXPECT_FALSE(node(gone_parent));
    EXPECT_EQ(tree->topLevelItemCount(), 5);
    // lista_drzewa holds the visible rows, orphans included: the six
    // delivered rows and four of the five added here.
    EXPECT_EQ(window->state().lista_drzewa.size(), 10);
}

TEST_F(TreeViewTest, GivesEachNodeTheIconsOfItsSet) {
    const int user_folder = add_row(QStringLiteral("Folder"), kKindFolder, kTreeRootId);
    const int user_channel = add_channel(QStringLiteral("Kanał"), user_folder);
    // The catalog folder sits at top level (parent -1) with its channel below it, so both get a
    // different icon set from node 1's user rows.
    const int catalog = add_row(QStringLiteral("Katalog"), kKindFolder, -1, 31, 0, 0, 10);
    const int catalog_channel = add_channel(QStringLiteral("Katalogowy"), catalog, 32);
    // A top-level row after node 1 whose id is not 2 to 5 keeps node 1's set.
    const int after_root = add_row(QStringLiteral("Po korzeniu"), kKindFolder, -1, 6000, 0, 0, 1);
    open_window();

    const struct {
        int id;
        int image;
        int selected;
    } cases[] = {
        {kTreeRootId, 4, 5},  {user_folder, 4, 5},      {user_channel, 6, 6},
        {kTreeStartId, 0, 1}, {kTreeBookmarksId, 0, 1}, {kTreeHunterId, 8, 8},
        {catalog, 0, 1},      {catalog_channel, 3, 3},  {after_root, 4, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // ASSERT ends the whole test when a node is missing, so the lines below never dereference
        // null.
        ASSERT_TRUE(node(c.id));
        EXPECT_EQ(icons_of(node(c.id)).image, c.image);
        EXPECT_EQ(icons_of(node(c.id)).selected, c.selected);
        // A stored index is not enough: the node must also hold a non-null QIcon in column 0.
        EXPECT_FALSE(node(c.id)->icon(0).isNull());
    }
}

TEST_F(TreeViewTest, ExpandsStartNodeAndNamedFoldersWithAsciiCaseFolding) {
    // Top-level folders, away from node 1 whose whole subtree opens.
    const int news = add_row(QStringLiteral("NeWs"), kKindFolder, -1);
    const int news_child = add_row(QStringLiteral("Pod"), kKindFolder, news);
    add_channel(QStringLiteral("Głęboki"), news_child);
    const int reklama = add_row(QStringLiteral("REKLAMA"), kKindFolder, -1);
    add_channel(QStringLiteral("R1"), reklama);
    // Case folding covers a to z only: a capital Ż does not match.
    const int capital = add_row(QStringLiteral("KANAŁY UŻYTKOWNIKA"), kKindFolder, -1);
    add_channel(QStringLiteral("K1"), capital);
    const int plain = add_row(QStringLiteral("Inne"), kKindFolder, -1);
    add_channel(QStringLiteral("I1"), plain);
    add_channel(QStringLiteral("Startowy"), kTreeStartId);
    open_window();

    EXPECT_TRUE(node(kTreeRootId)->isExpanded()); // "Kanały użytkownika"
    EXPECT_TRUE(node(news)->isExpanded());
    EXPECT_TRUE(node(news_child)->isExpanded());
    EXPECT_TRUE(node(reklama)->isExpanded());
    EXPECT_FALSE(node(capital)->isExpanded());
    EXPECT_FALSE(node(plain)->isExpanded());
    EXPECT_TRUE(node(kTreeStartId)->isExpanded());
}

// Folders a, b and d are collected depth first, starting with the node itself, each followed by a
// comma; channels C and E add nothing. For ids 10, 11 and 13 the text would be "10,11,13,".
TEST_F(TreeViewTest, NestedIdsListFoldersOfTheSubtreeOnly) {
    const int a = add_row(QStringLiteral("A"), kKindFolder, kTreeRootId);
    const int b = add_row(QStringLiteral("B"), kKindFolder, a);
    add_channel(QStringLiteral("C"), a);
    const int d = add_row(QStringLiteral("D"), kKindFolder, b);
    const int channel = add_channel(QStringLiteral("E"), d);
    open_window();

    QString ids;
    window->tree()->PobierzZagniezdzoneId(node(a), ids);
    EXPECT_EQ(ids, QStringLiteral("%1,%2,%3,").arg(a).arg(b).arg(d));
    QString none;
    window->tree()->PobierzZagniezdzoneId(node(channel), none);
    EXPECT_TRUE(none.isEmpty());
}

// The first show selects the start node and sets start_wybrany; once the user moves to bookmarks,
// hiding and showing again keeps bookmarks selected.
TEST_F(TreeViewTest, ShowingTheWindowSelectsTheStartNodeOnce) {
    open_window();
    window->show();
    ASSERT_TRUE(window->tree()->selected_node());
    EXPECT_EQ(ChannelTree::node_id(window->tree()->selected_node()), kTreeStartId);
    EXPECT_TRUE(window->state().start_wybrany);

    select(kTreeBookmarksId);
    window->hide();
    window->show();
    EXPECT_EQ(ChannelTree::node_id(window->tree()->selected_node()), kTreeBookmarksId);
}

TEST_F(TreeViewTest, BalloonTargetIsSelectedAndExpanded) {
    const int folder = add_row(QStringLiteral("Zwinięty"), kKindFolder, kTreeRootId);
    const int sub = add_row(QStringLiteral("Pod"), kKindFolder, folder);
    add_channel(QStringLiteral("X"), sub);
    open_window();
    // ostatni_nowy_kanal names the balloon's target; the call selects that folder and expands both
    // it and the subfolder beneath it.
    window->state().ostatni_nowy_kanal = folder;
    window->rozwin_ostatnio_uaktualniony_kanal();
    EXPECT_EQ(window->tree()->selected_node(), node(folder));
    EXPECT_TRUE(node(folder)->isExpanded());
    EXPECT_TRUE(node(sub)->isExpanded());
}

} // namespace
} // namespace newsvane::test
