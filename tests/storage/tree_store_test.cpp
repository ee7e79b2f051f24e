/*
 * Tests the tree-row store functions on a fresh database for each engine. Covered are inserts with
 * id assignment and catalog rules, full updates, the list selections, password protection,
 * single-column updates and subtree deletion. The TreeStore helpers build rows and save them,
 * taking the id that save_tree_row writes back into the row. Several checks rely on rows the fresh
 * database already holds: id 2 named "Zakładki", the root kTreeRootId, a visible channel, and an
 * item with id 1.
 */
#include "storage_fixture.h"

#include "integration/secrets.h"
#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/subtree_delete.h"
#include "storage/tree_store.h"

#include <algorithm>

using namespace newsvane;
using namespace newsvane::test;

class TreeStore : public StorageTest {
  protected:
    // Only name, parent, kind and order are set; every other field keeps its TKanalTree default.
    TKanalTree node(const QString& name, int parent, int kind = kKindFolder, int order = 0) {
        TKanalTree r;
        r.kanal_nazwa = name;
        r.kanal_parent = parent;
        r.kanal_typ = kind;
        r.kanal_order = order;
        return r;
    }
    // The row is taken by value, and save_tree_row fills kanal_id in that copy, which is returned.
    int saved(TKanalTree r) {
        save_tree_row(db(), r);
        return r.kanal_id;
    }
};
NEWSVANE_BOTH_ENGINES(TreeStore);

TEST_P(TreeStore, NewRowsGetCounterIdsAndCatalogParentsMakeCatalogNodes) {
    QueryModule& mod = open();
    struct Case {
        int parent;
        int hidden;
        int catalog_flag;
    };
    // Under the catalog (parent 0 or 31..4999) a node is always a visible catalog node.
    for (const Case& c : {Case{0, 0, 1}, Case{31, 0, 1}, Case{4999, 0, 1}, Case{1, 1, 0},
                          Case{30, 1, 0}, Case{5000, 1, 0}}) {
        // Adds the parent to every failure raised in this iteration.
        SCOPED_TRACE(::testing::Message() << "parent " << c.parent);
        // The spaces around the name check the trimming that happens on insert.
        TKanalTree r = node(QStringLiteral("  Węzeł  "), c.parent);
        // Hidden on purpose. Parents 1, 30 and 5000 sit just outside the catalog range, so there
        // the mark survives and the catalog flag stays 0.
        r.kanal_ukryty = 1;
        // An insert returns 1, and every id handed out lies above 4999.
        EXPECT_EQ(save_tree_row(mod, r), 1);
        EXPECT_GT(r.kanal_id, 4999);
        TKanalTree read;
        load_tree_row(mod, r.kanal_id, read);
        EXPECT_EQ(read.kanal_id, r.kanal_id);
        EXPECT_EQ(read.kanal_nazwa, QStringLiteral("Węzeł")) << "trimmed on insert";
        EXPECT_EQ(read.kanal_ukryty, c.hidden) << c.parent;
        EXPECT_EQ(read.kanal_newsvane, c.catalog_flag) << c.parent;
    }
}

TEST_P(TreeStore, SaveUpdatesEveryColumnOfAStoredRow) {
    QueryModule& mod = open();
    TKanalTree r = node(QStringLiteral("Kanał"), 1, kKindChannel);
    // The first save inserts. The second, with kanal_id now set, updates the stored row.
    save_tree_row(mod, r);
    r.kanal_nazwa = QStringLiteral(" Nowa nazwa ");
    // Quotes and ampersands check that the link is stored and read back unchanged.
    r.kanal_channel_link = QStringLiteral("http://127.0.0.1/feed?a=1&b=\"2\"");
    r.kanal_uakt_okres = 45;
    r.kanal_del_okres = 10;
    r.kanal_uakt_last = QDateTime(QDate(2008, 5, 17), QTime(14, 3, 22));
    r.kanal_del_last = QDateTime(QDate(2008, 5, 17), QTime(14, 3, 22));
    r.kanal_powiadomienia = 0;
    r.kanal_channel_id = 77;
    r.kanal_nowykanal = 1;
    save_tree_row(mod, r);
    TKanalTree read;
    load_tree_row(mod, r.kanal_id, read);
    EXPECT_EQ(read.kanal_nazwa, QStringLiteral(" Nowa nazwa ")) << "updates keep the name as is";
    EXPECT_EQ(read.kanal_channel_link, r.kanal_channel_link);
    EXPECT_EQ(read.kanal_uakt_okres, 45);
    EXPECT_EQ(read.kanal_del_okres, 10);
    EXPECT_EQ(read.kanal_uakt_last, r.kanal_uakt_last);
    // kanal_del_last keeps only its date: 14:03:22 is read back as midnight, while kanal_uakt_last
    // keeps its time.
    EXPECT_EQ(read.kanal_del_last, QDateTime(QDate(2008, 5, 17), QTime(0, 0)));
    EXPECT_EQ(read.kanal_powiadomienia, 0);
    EXPECT_EQ(read.kanal_channel_id, 77);
    EXPECT_EQ(read.kanal_nowykanal, 1);
    // kanal_nowykanal=1 makes this the one new channel, and the clear call sets it back to 0.
    EXPECT_EQ(count_new_channels(mod), 1);
    clear_new_channel_flags(mod);
    EXPECT_EQ(count_new_channels(mod), 0);
}

TEST_P(TreeStore, InsertOfAnExistingIdChangesNothing) {
    QueryModule& mod = open();
    TKanalTree r = node(QStringLiteral("Inny"), -1);
    // The fresh database already holds id 2, so this insert must leave that row's name as it is.
    r.kanal_id = 2;
    insert_tree_row(mod, r);
    TKanalTree read;
    load_tree_row(mod, 2, read);
    EXPECT_EQ(read.kanal_nazwa, QStringLiteral("Zakładki"));
    TKanalTree missing;
    missing.kanal_nazwa = QStringLiteral("untouched");
    // Loading an id with no row leaves the target unchanged.
    load_tree_row(mod, 424242, missing);
    EXPECT_EQ(missing.kanal_nazwa, QStringLiteral("untouched"));
}

TEST_P(TreeStore, UnhidePathMakesTheNodeAndItsAncestorsVisible) {
    QueryModule& mod = open();
    const int top = saved(node(QStringLiteral("A"), -1));
    const int middle = saved(node(QStringLiteral("B"), top));
    const int leaf = saved(node(QStringLiteral("C"), middle, kKindChannel));
    const int sibling = saved(node(QStringLiteral("D"), top));
    for (int id : {top, middle, leaf, sibling})
        hide_tree_row(mod, id);
    // Walks from the leaf up through its parents. The sibling is not on that path, so it stays
    // hidden.
    unhide_path(mod, leaf);
    for (int id : {top, middle, leaf}) {
        TKanalTree r;
        load_tree_row(mod, id, r);
        EXPECT_EQ(r.kanal_ukryty, 0) << id;
    }
    TKanalTree other;
    load_tree_row(mod, sibling, other);
    EXPECT_EQ(other.kanal_ukryty, 1);
    // An unknown id must simply do nothing.
    unhide_path(mod, 987654); // no row: nothing happens
}

TEST_P(TreeStore, ListKindsSelectAndOrderRows) {
    QueryModule& mod = open();
    const int folder = saved(node(QStringLiteral("Folder"), 1, kKindFolder, 1));
    saved(node(QStringLiteral("b-kanał"), folder, kKindChannel, 2));
    saved(node(QStringLiteral("a-kanał"), folder, kKindChannel, 2));
    // Order 0 would sort this row first, but after hiding it is left out of the visible list.
    const int hidden = saved(node(QStringLiteral("ukryty"), folder, kKindChannel, 0));
    hide_tree_row(mod, hidden);
    TKanalTree catalog = node(QStringLiteral("katalogowy"), 31, kKindChannel);
    // The explicit id 600 with parent 31 and the catalog flag makes a catalog channel;
    // insert_tree_row keeps the given id.
    catalog.kanal_id = 600;
    catalog.kanal_newsvane = 1;
    insert_tree_row(mod, catalog);

    QList<TKanalTree> list;
    list.append(TKanalTree{});                                           // cleared first
    ASSERT_EQ(load_tree_list(mod, list, TreeRows::visible_channels), 4); // welcome, catalog, a, b
    QStringList names;
    for (const TKanalTree& r : list)
        names << r.kanal_nazwa;
    // Order 0 rows first, then order 2 by name.
    EXPECT_EQ(names.mid(2), QStringList({QStringLiteral("a-kanał"), QStringLiteral("b-kanał")}));
    EXPECT_FALSE(names.contains(QStringLiteral("ukryty")));
    // all_channels also takes the hidden channel: welcome, catalog, a, b and ukryty give 5.
    EXPECT_EQ(load_tree_list(mod, list, TreeRows::all_channels), 5);
    // Of the channels here, only the catalog row 600 qualifies.
    EXPECT_EQ(load_tree_list(mod, list, TreeRows::catalog_channels_without_metadata), 1);
    EXPECT_EQ(list.value(0).kanal_id, 600);
    EXPECT_EQ(load_tree_list(mod, list, TreeRows::catalog), 1);
    EXPECT_EQ(load_tree_list(mod, list, TreeRows::catalog_root_and_user),
              6); // root 1 and the user nodes, hidden too
    EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                            [](const TKanalTree& r) { return r.kanal_id == kTreeRootId; }));

    QList<TKanalTreePowiad> light;
    // The lighter notify rows follow the same selections and give the same counts.
    EXPECT_EQ(load_notify_list(mod, light, TreeRows::visible_channels), 4);
    EXPECT_EQ(load_notify_list(mod, light, TreeRows::catalog), 1);
    EXPECT_EQ(light.value(0).kanal_id, 600);
}

TEST_P(TreeStore, PasswordsAreStoredProtectedAndReadBackPlain) {
    QueryModule& mod = open();
    TKanalTree r = node(QStringLiteral("Chroniony"), 1, kKindChannel);
    r.kanal_autoryzacja_user = QStringLiteral("jan");
    // Single quotes, double quotes and a backslash check that the protected form survives SQL
    // quoting.
    r.kanal_autoryzacja_password = QStringLiteral("it's \"quoted\" \\ ok");
    save_tree_row(mod, r);
    // A raw read through scalar() sees the stored value as it lies in the table.
    const QString stored = scalar(QStringLiteral("SELECT kanal_autoryzacja_password FROM "
                                                 "tb_kanaltree WHERE kanal_id=?"),
                                  {r.kanal_id})
                               .toString();
    EXPECT_TRUE(is_protected(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("quoted")));
    TKanalTree read;
    load_tree_row(mod, r.kanal_id, read);
    EXPECT_EQ(read.kanal_autoryzacja_password, r.kanal_autoryzacja_password);

    read.kanal_autoryzacja_password = QStringLiteral("nowe'hasło");
    // update_tree_settings also stores the new password protected, which the following read shows
    // as plain text again.
    update_tree_settings(mod, read);
    load_tree_row(mod, r.kanal_id, read);
    EXPECT_EQ(read.kanal_autoryzacja_password, QStringLiteral("nowe'hasło"));

    // A plain value left by an older installation is taken as the password.
    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_autoryzacja_password=? WHERE kanal_id=?"),
         {QStringLiteral("stare"), r.kanal_id});
    load_tree_row(mod, r.kanal_id, read);
    EXPECT_EQ(read.kanal_autoryzacja_password, QStringLiteral("stare"));
}

TEST_P(TreeStore, SmallUpdatesReachTheirColumns) {
    QueryModule& mod = open();
    const int a = saved(node(QStringLiteral("A"), 1, kKindChannel));
    const int b = saved(node(QStringLiteral("B"), 1));
    move_tree_row(mod, a, b);
    // The period is passed as text and set on every row; 15 is read back as an int.
    set_update_period_all(mod, QStringLiteral("15"));
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7));
    set_last_update(mod, a, when);
    TKanalTree r;
    r.kanal_id = a;
    r.kanal_channel_id = 9;
    // Only kanal_id and kanal_channel_id of this row are set before the call.
    set_tree_channel_id(mod, r);
    // The load overwrites r with the stored row.
    load_tree_row(mod, a, r);
    EXPECT_EQ(r.kanal_parent, b);
    EXPECT_EQ(r.kanal_uakt_okres, 15);
    EXPECT_EQ(r.kanal_uakt_last, when);
    EXPECT_EQ(r.kanal_channel_id, 9);
    delete_tree_row(mod, a);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_id=?"), {a}), 0);
}

TEST_P(TreeStore, SubtreeDeleteRemovesFoldersChannelsAndTheirRows) {
    QueryModule& mod = open();
    const int folder = saved(node(QStringLiteral("Folder"), 1));
    const int inner = saved(node(QStringLiteral("Wewnętrzny"), folder));
    TChannel metadata;
    metadata.chnl_title = QStringLiteral("Kanał");
    save_channel(mod, metadata);
    TKanalTree channel = node(QStringLiteral("Kanał"), inner, kKindChannel);
    // The tree node points at the channel metadata, and the item below points at the same chnl_id.
    channel.kanal_channel_id = metadata.chnl_id;
    save_tree_row(mod, channel);
    TItem item;
    // The item is reset before its fields are filled.
    reset_item(item);
    item.item_chanel_id = metadata.chnl_id;
    item.item_title = QStringLiteral("Wiadomość");
    ASSERT_TRUE(save_item(mod, item, SaveMode::primary));
    const int outside = saved(node(QStringLiteral("Obok"), 1));

    // Three tree rows go: folder, inner and channel. Their channel metadata and items go with
    // them.
    EXPECT_EQ(delete_tree_subtree(mod, folder), 3);
    for (int id : {folder, inner, channel.kanal_id})
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_id=?"), {id}),
                  0);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_id=?"), {outside}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_channel WHERE chnl_id=?"),
                    {metadata.chnl_id}),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=?"),
                    {metadata.chnl_id}),
              0);
    // Item 1 belongs to another channel and must survive the delete.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_id=1")), 1);
}
