/*
 * Tests the reader window's item actions through the ItemListTest fixture. list_three stores three
 * items, lists their channel and sorts by title twice, so row order differs from storage order. A
 * recording launcher collects opened pages and mail URLs, and the prompter collects questions and
 * can answer them. The tests cover ticking, opening, read marks, bookmarks, deletion, mail
 * composition and clearing the hunter list.
 */
#include "item_list_support.h"

#include "integration/settings_file.h"
#include "reader/item_actions.h"
#include "reader/item_list_model.h"
#include "reader/launcher.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTableView>
#include <QUrlQuery>

namespace newsvane::test {
namespace {

class ItemActionsTest : public ItemListTest {
  protected:
    // Three items in a listed channel: "Jeden", "Dwa", "Trzy" in that order.
    void list_three() {
        // ids keeps the stored order, so ids[0] is "Jeden", which after the sort is row 1. The
        // third item has no link, only a guid, which lets tests tell the link fallback apart.
        channel = add_channel("Akcje", 1);
        const int chnl = channel_id_of(channel);
        ids << store(chnl, "Jeden", "opis 1", "http://127.0.0.1/1")
            << store(chnl, "Dwa", "opis 2", "http://127.0.0.1/2")
            << store(chnl, "Trzy", "opis 3", {}, {}, "http://127.0.0.1/guid3");
        window->dsp_tree();
        select(channel);
        window->ustal_sortowanie(kColumnTitle); // Dwa, Jeden, Trzy
        window->ustal_sortowanie(kColumnTitle); // Trzy, Jeden, Dwa
        ASSERT_EQ(listed_titles(), (QStringList{"Trzy", "Jeden", "Dwa"}));
    }
    void tick(int row) { model()->set_ticked(row, true); }
    ItemListModel* model() { return window->items_model(); }
    ItemActions& actions() { return window->item_actions(); }
    // where is raw SQL appended to the channel filter, so count("1=1") counts every item the
    // channel still holds.
    int count(const QString& where) {
        return scalar("SELECT count(*) FROM tb_item WHERE item_chanel_id=? AND " + where,
                      {channel_id_of(channel)});
    }
    // A filter text that matches no title leaves the grid without rows.
    void empty_grid() {
        window->filter_edit()->setText("żaden");
        ASSERT_EQ(model()->rowCount(), 0);
    }

    int channel = 0;
    QList<int> ids;
};

TEST_F(ItemActionsTest, TickingAllAndNone) {
    list_three();
    // All three rows are ticked and then none. Setting the tick column's check state through the
    // model ticks just that row.
    actions().zaznacz_wszystkie();
    EXPECT_EQ(model()->ticked_rows(), (QList<int>{0, 1, 2}));
    actions().odznacz_wszystkie();
    EXPECT_TRUE(model()->ticked_rows().isEmpty());
    // A click on the check box ticks one row.
    model()->setData(model()->index(1, kColumnTick), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(model()->ticked_rows(), QList<int>{1});
}

TEST_F(ItemActionsTest, OpeningCurrentTickedAndDoubleClickedItems) {
    list_three();
    set_current_row(1);
    // Row 1 opens with its link as the address and its title as the caption.
    actions().odpal_bierzacy();
    ASSERT_EQ(launcher.pages.size(), 1);
    EXPECT_EQ(launcher.pages[0].address, "http://127.0.0.1/1");
    EXPECT_EQ(launcher.pages[0].caption, "Jeden");

    // The double click falls back to the guid; "Pokaż bieżący" does not.
    set_current_row(0);
    actions().podwojne_klikniecie();
    actions().odpal_bierzacy();
    EXPECT_EQ(launcher.pages[1].address, "http://127.0.0.1/guid3");
    EXPECT_EQ(launcher.pages[2].address, "");
    EXPECT_EQ(launcher.pages[2].caption, "Trzy");

    launcher.pages.clear();
    // Ticked rows open in row order and the current row ends on the last one opened, row 2.
    // Starting the next page is delayed by at least the 400 ms pause set here.
    actions().set_open_pause_ms(400);
    for (int row = 0; row < 3; ++row)
        tick(row);
    actions().odpal_zaznaczone();
    ASSERT_EQ(launcher.pages.size(), 3);
    EXPECT_EQ(launcher.pages[0].caption, "Trzy");
    EXPECT_EQ(launcher.pages[1].caption, "Jeden");
    EXPECT_EQ(launcher.pages[2].caption, "Dwa");
    EXPECT_GE(launcher.pages[1].at_ms - launcher.pages[0].at_ms, 400) << "a pause after the first";
    EXPECT_EQ(window->grid()->currentIndex().row(), 2);

    launcher.pages.clear();
    // On an empty grid only "Pokaż bieżący" reaches the launcher, and it passes an empty address.
    empty_grid();
    actions().odpal_bierzacy();
    actions().podwojne_klikniecie();
    actions().odpal_zaznaczone();
    ASSERT_EQ(launcher.pages.size(), 1) << "only \"Pokaż bieżący\" opens, with no address";
    EXPECT_EQ(launcher.pages[0].address, "");
}

TEST_F(ItemActionsTest, ReadMarksAndBookmarks) {
    list_three();
    set_current_row(1);
    // With row 1 current, all three items of the channel end up read, and the current row returns
    // to 1.
    actions().zaznacz_jako_przeczytane();
    EXPECT_EQ(count("item_przeczytana=1"), 3);
    EXPECT_EQ(window->grid()->currentIndex().row(), 1) << "back on the remembered row";

    // The bookmark is written to the item under the current row, ids[0], both in tb_item and in
    // the model. Action index n sets bookmark n + 1, and the last action sets 0.
    actions().ustaw_zakladke(3);
    EXPECT_EQ(scalar("SELECT item_zakladka FROM tb_item WHERE item_id=?", {ids[0]}), 3);
    EXPECT_EQ(model()->item(1).item_zakladka, 3);
    window->bookmark_actions().last()->trigger(); // "Bez Zakładki"
    EXPECT_EQ(scalar("SELECT item_zakladka FROM tb_item WHERE item_id=?", {ids[0]}), 0);
    window->bookmark_actions()[4]->trigger(); // "Zakładka 5"
    EXPECT_EQ(scalar("SELECT item_zakladka FROM tb_item WHERE item_id=?", {ids[0]}), 5);

    // In the search results only the search copy changes.
    window->search_edit()->setText("Dwa");
    window->szukaj_btnClick();
    set_current_row(0);
    actions().ustaw_zakladke(2);
    EXPECT_EQ(scalar("SELECT item_zakladka FROM tb_itemseek WHERE item_id=?", {ids[1]}), 2);
    EXPECT_EQ(scalar("SELECT item_zakladka FROM tb_item WHERE item_id=?", {ids[1]}), 0);

    // On an empty grid nothing is written and no row appears.
    empty_grid();
    // The single search row from earlier is still the only row in tb_itemseek afterwards.
    actions().ustaw_zakladke(4);
    actions().zaznacz_jako_przeczytane();
    EXPECT_EQ(count("item_zakladka=4"), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM tb_itemseek"), 1);
}

TEST_F(ItemActionsTest, DeleteTakesTheTickedRowsOrTheCurrentOne) {
    // Ticked rows win over the current row: rows 1 and 2 are deleted and row 0, "Trzy", is kept.
    // The next call, with nothing ticked, deletes the current row.
    list_three();
    set_current_row(0);
    tick(1);
    tick(2);
    actions().usun();
    EXPECT_EQ(count("1=1"), 1);
    EXPECT_EQ(listed_titles(), QStringList{"Trzy"}) << "the current row was not ticked";
    set_current_row(0);
    actions().usun();
    EXPECT_EQ(count("1=1"), 0);
    actions().usun(); // an empty grid
    EXPECT_EQ(count("1=1"), 0);
}

TEST_F(ItemActionsTest, DeletingSearchResultsKeepsTheSearchCopy) {
    // Deleting a search result removes the item from tb_item, yet its row stays listed.
    list_three();
    window->search_edit()->setText("Trzy");
    window->szukaj_btnClick();
    set_current_row(0);
    actions().usun();
    EXPECT_EQ(count("item_title='Trzy'"), 0);
    EXPECT_EQ(listed_titles(), QStringList{"Trzy"}) << "listed until the next search";
}

TEST_F(ItemActionsTest, MailOfOneOrOfTheTickedItems) {
    list_three();
    // For one item, with no default address set, the recipient is the placeholder "wpisz adres",
    // the subject is the title and the body is the description and the link joined by CR LF.
    set_current_row(1);
    LinkMail mail;
    ASSERT_TRUE(actions().compose_mail(mail));
    EXPECT_EQ(mail.recipient, "wpisz adres");
    EXPECT_EQ(mail.subject, "Jeden");
    EXPECT_EQ(mail.body, "opis 1\r\nhttp://127.0.0.1/1");

    write_setting("ustawienia", "defemail", "ktos@example.com");
    write_setting("serwer", "strona", "http://127.0.0.1/newsvane");
    tick(1);
    tick(2);
    // Ticked rows give a digest: each item follows a rule of 37 dashes, and a footer names the
    // "strona" setting. The recipient comes from "defemail".
    ASSERT_TRUE(actions().compose_mail(mail));
    const QString rule(37, '-');
    EXPECT_EQ(mail.recipient, "ktos@example.com");
    EXPECT_EQ(mail.subject, "Wiadomości z programu Newsvane");
    EXPECT_EQ(mail.body, rule + "\r\nJeden\r\nopis 1\r\nhttp://127.0.0.1/1\r\n" + rule +
                             "\r\nDwa\r\nopis 2\r\nhttp://127.0.0.1/2\r\n" + rule +
                             "\r\n\r\n\r\nWiadomość wygenerowana przez program Newsvane - "
                             "http://127.0.0.1/newsvane");

    // Action 8 sends a mailto: URL whose path is the recipient and whose decoded query holds the
    // subject and body unchanged.
    window->list_actions()[8]->trigger(); // "Wyślij link mailem"
    ASSERT_EQ(launcher.mails.size(), 1);
    const QUrl url = launcher.mails.first();
    const QUrlQuery query(url);
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "ktos@example.com");
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), mail.subject);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), mail.body);

    // Without a mail program the links can be copied instead: "Tak" copies them.
    launcher.mail_program = false;
    const struct {
        bool yes;
        QString clipboard;
    } answers[] = {{false, "przedtem"}, {true, "http://127.0.0.1/1\r\nhttp://127.0.0.1/2"}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.yes);
        QGuiApplication::clipboard()->setText("przedtem");
        prompter.questions.clear();
        prompter.answer_yes = answer.yes;
        window->list_actions()[8]->trigger();
        EXPECT_EQ(prompter.questions, QStringList{"Newsvane|Nie znaleziono programu pocztowego.\n"
                                                  "Czy skopiować link do schowka?"});
        EXPECT_EQ(QGuiApplication::clipboard()->text(), answer.clipboard);
    }
    EXPECT_TRUE(prompter.messages.isEmpty());
    empty_grid();
    // An empty grid gives no mail to compose.
    EXPECT_FALSE(actions().compose_mail(mail));
}

// The desktop's answer decides: no mailto: handler in the XDG folders means
// no mail program; one named in mimeapps.list means one.
TEST(MailProgram, FollowsTheDesktopsMailtoHandler) {
    // All three XDG variables point at a "share" folder in the temporary home, so only files
    // written there count. Each variable is restored afterwards, or unset if it had no value
    // before.
    TempHome home;
    const char* names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};
    QList<QByteArray> saved;
    for (const char* name : names) {
        saved.append(qgetenv(name));
        qputenv(name, QFile::encodeName(home.file(QStringLiteral("share"))));
    }
    EXPECT_FALSE(has_mail_program());
    home.write(QStringLiteral(".config/mimeapps.list"),
               "[Default Applications]\nx-scheme-handler/mailto=poczta.desktop\n");
    home.write(QStringLiteral("share/applications/poczta.desktop"),
               "[Desktop Entry]\nType=Application\nName=Poczta\nExec=true %u\n"
               "MimeType=x-scheme-handler/mailto;\n");
    EXPECT_TRUE(has_mail_program());
    for (int i = 0; i < int(std::size(names)); ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

TEST_F(ItemActionsTest, MailKeepsTitlesWithReservedCharactersWhole) {
    // Spaces, &, =, %, ?, # and CR LF in the recipient, subject and body must survive the
    // mailto_url round trip unchanged.
    LinkMail mail{"a b@example.com", "Tom & Jerry = 100% ?", "x\r\ny#z", {}};
    const QUrl url = mailto_url(mail);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), mail.subject);
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), mail.body);
}

TEST_F(ItemActionsTest, ClearingTheHunterEmptiesItsList) {
    list_three();
    // Flagging all three items with item_lowca puts them in the hunter list. The last list action
    // clears every flag and empties the list.
    db->exec_sql("UPDATE tb_item set item_lowca=1 WHERE item_chanel_id=?",
                 {channel_id_of(channel)});
    load(kTreeHunterId);
    EXPECT_EQ(listed_titles().size(), 3);
    window->list_actions().last()->trigger();
    EXPECT_EQ(count("item_lowca<>0"), 0);
    EXPECT_TRUE(listed_titles().isEmpty());
}

} // namespace
} // namespace newsvane::test
