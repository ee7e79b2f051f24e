#include "reader_fixture.h"

#include "reader/channel_properties_dialog.h"
#include "reader/main_state.h"
#include "reader/new_folder_dialog.h"
#include "reader/tree_commands.h"
#include "reader/yes_no_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace newsvane::test {
namespace {

class TreeCommandsTest : public ReaderTest {
  protected:
    TreeCommands& commands() { return window->tree_commands(); }

    // Drives the new folder dialog: types the name and saves.
    void answer_folder_name(const QString& name) {
        prompter.on_dialog = [name](QDialog& dialog) {
            auto& form = dynamic_cast<NewFolderDialog&>(dialog);
            form.name_edit()->setText(name);
            QTest::mouseClick(form.save_button(), Qt::LeftButton);
        };
    }

    int items_of(int channel_id) {
        return scalar(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=?"),
                      {channel_id});
    }
    int tree_rows(int id) {
        return scalar(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_id=?"), {id});
    }
    int channel_rows(int id) {
        return scalar(QStringLiteral("SELECT count(*) FROM tb_channel WHERE chnl_id=?"), {id});
    }
};

TEST_F(TreeCommandsTest, AddFolderRefusesWithoutSelectionAndOnWrongNodes) {
    const int catalog = add_row(QStringLiteral("Katalog"), kKindFolder, -1, 31);
    const int user_channel = add_channel(QStringLiteral("Mój kanał"), kTreeRootId);
    open_window();
    window->tree()->clearSelection();
    window->tree()->setCurrentItem(nullptr);
    commands().dodaj_katalog();
    const QString refused = QStringLiteral("Dla katalogu tego typu nie można założyć podkatalogu");
    for (int id : {catalog, kTreeBookmarksId, kTreeStartId, user_channel}) {
        select(id);
        commands().dodaj_katalog();
    }
    EXPECT_EQ(prompter.messages, QStringList({QStringLiteral("Zaznacz jakąś gałąź w drzewku"),
                                              refused, refused, refused, refused}));
    EXPECT_TRUE(prompter.dialogs.isEmpty());
}

TEST_F(TreeCommandsTest, AddFolderStoresItAndSelectsTheFirstNodeOfThatName) {
    const int user_folder = add_row(QStringLiteral("Sport"), kKindFolder, kTreeRootId);
    // A folder of the same name earlier in tree order (top level, order 0).
    const int twin = add_row(QStringLiteral("nowy"), kKindFolder, -1, 6100);
    open_window();
    select(user_folder);
    answer_folder_name(QStringLiteral("  Nowy  "));
    commands().dodaj_katalog();

    ASSERT_EQ(prompter.dialogs, QStringList({QStringLiteral("Podaj nazwę katalogu")}));
    const int created = scalar(
        QStringLiteral("SELECT kanal_id FROM tb_kanaltree WHERE kanal_parent=?"), {user_folder});
    const TKanalTree stored = row(created);
    EXPECT_EQ(stored.kanal_nazwa, QStringLiteral("Nowy"));
    EXPECT_EQ(stored.kanal_typ, kKindFolder);
    EXPECT_EQ(stored.kanal_parent, user_folder);
    EXPECT_GT(created, kLastCatalogId);
    ASSERT_TRUE(node(created));
    EXPECT_EQ(node(created)->parent(), node(user_folder));
    EXPECT_EQ(window->tree()->selected_node(), node(twin));
}

TEST_F(TreeCommandsTest, NewFolderDialogInsistsOnAName) {
    open_window();
    select(kTreeRootId);
    prompter.on_dialog = [](QDialog& dialog) {
        auto& form = dynamic_cast<NewFolderDialog&>(dialog);
        form.name_edit()->setText(QStringLiteral("   "));
        QTest::mouseClick(form.save_button(), Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(form.cancel_button(), Qt::LeftButton);
    };
    const int before = scalar(QStringLiteral("SELECT count(*) FROM tb_kanaltree"));
    commands().dodaj_katalog();
    EXPECT_EQ(prompter.messages, QStringList({QStringLiteral("Podaj nazwę katalogu")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tb_kanaltree")), before);
}

TEST_F(TreeCommandsTest, DeleteFollowsTheKindOfNode) {
    const int catalog = add_row(QStringLiteral("Katalog"), kKindFolder, -1, 31);
    const int catalog_channel = add_channel(QStringLiteral("Katalogowy"), catalog, 32);
    const int user_channel = add_channel(QStringLiteral("Mój"), kTreeRootId);
    add_item(channel_id_of(catalog_channel), QStringLiteral("k1"));
    add_item(channel_id_of(user_channel), QStringLiteral("u1"));
    add_item(channel_id_of(user_channel), QStringLiteral("u2"));
    open_window();
    prompter.on_dialog = [](QDialog& dialog) {
        auto& question = dynamic_cast<YesNoDialog&>(dialog);
        EXPECT_EQ(question.line1(), QStringLiteral("Czy na pewno chcesz usunąć kanał"));
        QTest::mouseClick(question.yes_button(), Qt::LeftButton);
    };

    for (int id : {kTreeRootId, kTreeStartId}) {
        select(id);
        commands().usun();
        EXPECT_TRUE(node(id));
    }
    EXPECT_EQ(prompter.messages, QStringList(2, QStringLiteral("Tego katalogu nie możesz usunąć")));

    // A catalog channel is hidden and keeps its items.
    const int catalog_items = channel_id_of(catalog_channel);
    select(catalog_channel);
    commands().usun();
    EXPECT_FALSE(node(catalog_channel));
    EXPECT_EQ(row(catalog_channel).kanal_ukryty, 1);
    EXPECT_EQ(items_of(catalog_items), 1);

    // A user channel goes with its items and its channel row.
    const int user_items = channel_id_of(user_channel);
    select(user_channel);
    commands().usun();
    EXPECT_FALSE(node(user_channel));
    EXPECT_EQ(tree_rows(user_channel), 0);
    EXPECT_EQ(items_of(user_items), 0);
    EXPECT_EQ(channel_rows(user_items), 0);
    EXPECT_EQ(prompter.dialogs, QStringList(4, QStringLiteral("Usuwanie kanału")));
}

TEST_F(TreeCommandsTest, DeletingAUserFolderTakesItsWholeSubtree) {
    const int folder = add_row(QStringLiteral("Folder"), kKindFolder, kTreeRootId);
    const int sub = add_row(QStringLiteral("Pod"), kKindFolder, folder);
    const int deep = add_channel(QStringLiteral("Głęboki"), sub);
    const int keep = add_channel(QStringLiteral("Zostaje"), kTreeRootId);
    const int deep_channel = channel_id_of(deep);
    add_item(deep_channel, QStringLiteral("d1"));
    add_item(channel_id_of(keep), QStringLiteral("z1"));
    open_window();
    prompter.on_dialog = [](QDialog& dialog) { dialog.accept(); };
    select(folder);
    commands().usun();

    for (int id : {folder, sub, deep})
        EXPECT_EQ(tree_rows(id), 0) << id;
    EXPECT_EQ(channel_rows(deep_channel), 0);
    EXPECT_EQ(items_of(deep_channel), 0);
    EXPECT_EQ(items_of(channel_id_of(keep)), 1);
    EXPECT_FALSE(node(folder));
    EXPECT_TRUE(node(keep));
}

TEST_F(TreeCommandsTest, DeleteStopsWhenTheQuestionIsCancelled) {
    const int user_channel = add_channel(QStringLiteral("Mój"), kTreeRootId);
    open_window();
    prompter.on_dialog = [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); };
    select(user_channel);
    commands().usun();
    EXPECT_EQ(tree_rows(user_channel), 1);
    EXPECT_TRUE(node(user_channel));
}

TEST_F(TreeCommandsTest, ClearEmptiesTheChannelAfterTheQuestion) {
    const int channel = add_channel(QStringLiteral("Pełny"), kTreeRootId);
    const int channel_id = channel_id_of(channel);
    add_item(channel_id, QStringLiteral("a"));
    add_item(channel_id, QStringLiteral("b"));
    open_window();
    commands().set_clear_pause_ms(10);
    select(channel);

    prompter.answer_yes = false;
    commands().wyczysc();
    EXPECT_EQ(items_of(channel_id), 2);

    prompter.answer_yes = true;
    commands().wyczysc();
    EXPECT_EQ(items_of(channel_id), 0);
    EXPECT_EQ(tree_rows(channel), 1);
    EXPECT_EQ(channel_rows(channel_id), 1);
    EXPECT_EQ(
        prompter.questions,
        QStringList(2, QStringLiteral("Czyszczenie kanału|Czy na pewno chcesz wyczyścić kanał?")));
}

TEST_F(TreeCommandsTest, PropertiesRoundTrip) {
    const int channel = add_channel(QStringLiteral("Właściwy"), kTreeRootId);
    TKanalTree stored = row(channel);
    stored.kanal_del_okres = 7; // not in the list
    stored.kanal_uakt_okres = 15;
    stored.kanal_powiadomienia = 0;
    update_tree_settings(*db, stored);
    open_window();
    select(channel);

    prompter.on_dialog = [](QDialog& dialog) {
        auto& form = dynamic_cast<ChannelPropertiesDialog&>(dialog);
        EXPECT_EQ(form.period_box()->currentText(), QStringLiteral("30 dni "));
        EXPECT_EQ(form.minutes_box()->currentText(), QStringLiteral("15"));
        EXPECT_FALSE(form.notify_box()->isChecked());
        form.minutes_box()->setEditText(QStringLiteral("240"));
        form.name_edit()->setText(QStringLiteral(" Nowa nazwa "));
        form.link_edit()->setText(QStringLiteral(" http://127.0.0.1/feed "));
        form.user_edit()->setText(QStringLiteral("  jan "));
        form.password_edit()->setText(QStringLiteral(" tajne  "));
        form.notify_box()->setChecked(true);
        QTest::mouseClick(form.save_button(), Qt::LeftButton);
    };
    window->tree_commands().wlasciwosci();

    const TKanalTree saved = row(channel);
    EXPECT_EQ(saved.kanal_del_okres, 30);
    EXPECT_EQ(saved.kanal_uakt_okres, 240);
    EXPECT_EQ(saved.kanal_powiadomienia, 1);
    EXPECT_EQ(saved.kanal_nazwa, QStringLiteral(" Nowa nazwa "));
    // Blanks around the address go, so the fetcher can download it.
    EXPECT_EQ(saved.kanal_channel_link, QStringLiteral("http://127.0.0.1/feed"));
    EXPECT_EQ(saved.kanal_autoryzacja_user, QStringLiteral("jan"));
    EXPECT_EQ(saved.kanal_autoryzacja_password, QStringLiteral("tajne"));
    EXPECT_EQ(node(channel)->text(0), QStringLiteral(" Nowa nazwa "));
}

TEST_F(TreeCommandsTest, PropertiesRefuseMinutesThatAreNoNumber) {
    const int channel = add_channel(QStringLiteral("Liczby"), kTreeRootId);
    open_window();
    select(channel);
    prompter.on_dialog = [](QDialog& dialog) {
        auto& form = dynamic_cast<ChannelPropertiesDialog&>(dialog);
        form.minutes_box()->setEditText(QStringLiteral("co godzinę"));
        QTest::mouseClick(form.save_button(), Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        QTest::mouseClick(form.cancel_button(), Qt::LeftButton);
    };
    commands().wlasciwosci();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.first().contains(QStringLiteral("co godzinę")));
    EXPECT_EQ(row(channel).kanal_uakt_okres, 60);
}

// The drop side of a drag inside the tree. (The offscreen platform runs no
// real drag, so the press is real and the drop is handed to the handler.)
class DragDropTest : public TreeCommandsTest {
  protected:
    void SetUp() override {
        a = add_row(QStringLiteral("A"), kKindFolder, kTreeRootId);
        b = add_row(QStringLiteral("B"), kKindFolder, kTreeRootId);
        a_sub = add_row(QStringLiteral("A1"), kKindFolder, a);
        channel = add_channel(QStringLiteral("Ruchomy"), kTreeRootId);
        catalog = add_row(QStringLiteral("Katalog"), kKindFolder, -1, 31, 0, 0, 9);
        catalog_channel = add_channel(QStringLiteral("Katalogowy"), catalog, 32);
        open_window();
        window->resize(900, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void press(int id) {
        window->tree()->expandAll();
        QWidget* viewport = window->tree()->viewport();
        const QPoint at = window->tree()->visualItemRect(node(id)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }
    void drop(int from, int to) {
        press(from);
        commands().kanalTreeDragDrop(to ? node(to) : nullptr);
    }
    int a = 0, b = 0, a_sub = 0, channel = 0, catalog = 0, catalog_channel = 0;
};

TEST_F(DragDropTest, PressRecordsTheNodeAndOnlyUserNodesMayBeDragged) {
    press(channel);
    EXPECT_EQ(window->state().wezel_przeciagany, node(channel));
    EXPECT_TRUE(window->tree()->may_drag(node(channel)));
    EXPECT_TRUE(window->tree()->may_drag(node(a_sub)));
    EXPECT_FALSE(window->tree()->may_drag(node(catalog_channel)));
    EXPECT_FALSE(window->tree()->may_drag(node(kTreeBookmarksId)));
    EXPECT_FALSE(window->tree()->may_drag(node(kTreeRootId)));
}

TEST_F(DragDropTest, MovesNodesOnlyOntoUserFoldersAndNeverIntoTheirOwnSubtree) {
    drop(channel, a); // a user folder
    EXPECT_EQ(row(channel).kanal_parent, a);
    EXPECT_EQ(node(channel)->parent(), node(a));

    drop(a, a_sub); // its own subtree
    drop(a, a);     // itself
    EXPECT_EQ(row(a).kanal_parent, kTreeRootId);
    EXPECT_EQ(node(a)->parent(), node(kTreeRootId));

    drop(b, catalog);      // a catalog folder
    drop(b, channel);      // a channel
    drop(b, kTreeStartId); // a fixed node
    drop(b, 0);            // no node
    EXPECT_EQ(row(b).kanal_parent, kTreeRootId);
    EXPECT_EQ(node(b)->parent(), node(kTreeRootId));

    drop(a, b); // a folder with its subtree into another user folder
    EXPECT_EQ(row(a).kanal_parent, b);
    EXPECT_EQ(node(a)->parent(), node(b));
    EXPECT_EQ(node(channel)->parent(), node(a));

    drop(a, kTreeRootId); // back to the root
    EXPECT_EQ(row(a).kanal_parent, kTreeRootId);
}

TEST_F(DragDropTest, DropsFromOutsideTheTreeAreRefused) {
    press(channel);
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("obcy"));
    const QPointF at = window->tree()->visualItemRect(node(a)).center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(window->tree()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop_event(at, Qt::MoveAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(window->tree()->viewport(), &drop_event);
    EXPECT_EQ(row(channel).kanal_parent, kTreeRootId);
    delete mime;
}

} // namespace
} // namespace newsvane::test
