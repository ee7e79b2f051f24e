#include "reader_fixture.h"

#include "fetcher/feed_server.h"
#include "storage/storage_fixture.h"

#include "integration/page_view.h"
#include "reader/channel_properties_dialog.h"
#include "reader/item_actions.h"
#include "reader/item_list_model.h"
#include "reader/manual_update.h"
#include "reader/message_handlers.h"
#include "reader/tree_commands.h"
#include "storage/channel_health.h"
#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/tree_store.h"

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

#include <chrono>

namespace newsvane::test {
namespace {

using namespace std::chrono_literals;

// The reader on either engine: a folder "Wiadomości" holding "Gazeta" and
// "Radio", and "Pusty" under the user's root.
class ReaderRefresh : public ReaderTest, public ::testing::WithParamInterface<Engine> {
  protected:
    ReaderRefresh() : ReaderTest(GetParam()) {
        folder = add_row(QStringLiteral("Wiadomości"), kKindFolder, kTreeRootId);
        gazeta = add_channel(QStringLiteral("Gazeta"), folder);
        radio = add_channel(QStringLiteral("Radio"), folder);
        pusty = add_channel(QStringLiteral("Pusty"), kTreeRootId);
    }

    // An item of the tree node's channel.
    int add_news(int tree_id, int read = 0) {
        TItem item;
        reset_item(item);
        item.item_chanel_id = channel_id_of(tree_id);
        item.item_title = QStringLiteral("Wiadomość %1").arg(++stored);
        item.item_link = QStringLiteral("http://127.0.0.1/%1").arg(stored);
        item.item_przeczytana = read;
        EXPECT_TRUE(save_item(*db, item, SaveMode::primary));
        return scalar(QStringLiteral("SELECT item_id FROM tb_item WHERE item_title=?"),
                      {item.item_title});
    }
    QImage icon_of(int tree_id) { return node(tree_id)->icon(0).pixmap(16, 16).toImage(); }
    QVariant count_of(int tree_id) { return node(tree_id)->data(0, kNodeUnreadRole); }
    int current_item_id() {
        const QModelIndex current = window->grid()->currentIndex();
        return current.isValid() ? window->items_model()->item(current.row()).item_id : 0;
    }
    int top_item_id() {
        const int row = window->grid()->rowAt(0);
        return row >= 0 ? window->items_model()->item(row).item_id : 0;
    }
    void open_node(int tree_id) {
        select(tree_id);
        window->kanalTreeClick();
    }

    int folder = 0;
    int gazeta = 0;
    int radio = 0;
    int pusty = 0;
    int stored = 0;
};
NEWSVANE_BOTH_ENGINES(ReaderRefresh);

// Channels count their unread items, folders sum theirs; the node's text stays
// the name. Zero shows on the user's own nodes only.
TEST_P(ReaderRefresh, TreeCountsUnreadItemsAndSumsFolders) {
    for (int i = 0; i < 3; ++i)
        add_news(gazeta);
    add_news(gazeta, 1);
    add_news(radio);
    open_window();
    EXPECT_EQ(count_of(gazeta), 3);
    EXPECT_EQ(count_of(radio), 1);
    EXPECT_EQ(count_of(folder), 4);
    EXPECT_EQ(count_of(pusty), 0);
    EXPECT_EQ(count_of(kTreeRootId), 5) << "the welcome item is unread too";
    EXPECT_FALSE(count_of(kTreeBookmarksId).isValid());
    EXPECT_EQ(node(gazeta)->text(0), QStringLiteral("Gazeta"));
    EXPECT_EQ(window->tree()->find_by_caption(QStringLiteral("gazeta")), node(gazeta));

    // Items stored by another program show at the next refresh.
    add_news(radio);
    window->refresh_in_place();
    EXPECT_EQ(count_of(radio), 2);
    EXPECT_EQ(count_of(folder), 5);

    // Every read mark counts at once.
    open_node(gazeta);
    ASSERT_EQ(window->items_model()->rowCount(), 4);
    window->items_model()->set_read(0, 1);
    EXPECT_TRUE(wait_until([&] { return count_of(gazeta) == 2; }));
    EXPECT_EQ(count_of(folder), 4);
    window->item_actions().zaznacz_jako_przeczytane();
    EXPECT_TRUE(wait_until([&] { return count_of(gazeta) == 0; }));
    EXPECT_EQ(count_of(folder), 2);
    window->items_model()->set_read(1, 0);
    EXPECT_TRUE(wait_until([&] { return count_of(gazeta) == 1; }));
}

// The fetcher's message lists the new items in the open list; the current
// item, the top row and the display pane stay as the user left them.
TEST_P(ReaderRefresh, OpenListRefreshesOnTheFetchersMessageInPlace) {
    for (int i = 0; i < 80; ++i)
        add_news(gazeta);
    open_window();
    window->resize(1000, 700);
    window->show();
    // Newest first, so the new items come above the ones shown.
    window->state().klauzula_sortowania = QStringLiteral(" order by item_id desc ");
    open_node(gazeta);
    QTableView* grid = window->grid();
    ASSERT_EQ(window->items_model()->rowCount(), 80);
    grid->setCurrentIndex(window->items_model()->index(40, kColumnTitle));
    grid->scrollTo(window->items_model()->index(30, kColumnTitle),
                   QAbstractItemView::PositionAtTop);
    const int current = current_item_id();
    const int top = top_item_id();
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    const QUrl shown = window->display_pane()->url();
    QSignalSpy moved(grid->selectionModel(), &QItemSelectionModel::currentRowChanged);

    for (int i = 0; i < 5; ++i)
        add_news(gazeta);
    window->message_handlers().odbierzMsgPowiadomienie();

    EXPECT_EQ(window->items_model()->rowCount(), 85);
    EXPECT_EQ(current_item_id(), current);
    EXPECT_EQ(grid->currentIndex().row(), 45);
    EXPECT_EQ(top_item_id(), top);
    EXPECT_EQ(count_of(gazeta), 85);
    EXPECT_EQ(window->selected_node_id(), gazeta);
    EXPECT_EQ(window->display_pane()->url(), shown);
    EXPECT_EQ(moved.count(), 0) << "the item shown is not shown anew";

    // At the top of the list the new items come into view.
    grid->scrollToTop();
    add_news(gazeta);
    window->message_handlers().odbierzMsgPowiadomienie();
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
    EXPECT_EQ(current_item_id(), current);
}

// A failed download shows the warning icon with its reason as the tooltip and
// in "Właściwości kanału"; a later success gives the channel its icon back.
TEST_P(ReaderRefresh, FailingChannelShowsWhyInTheTreeAndItsProperties) {
    open_window();
    const QImage healthy_icon = icon_of(gazeta);
    const QImage warning_icon = window->tree()
                                    ->style()
                                    ->standardIcon(QStyle::SP_MessageBoxWarning)
                                    .pixmap(16, 16)
                                    .toImage();
    ASSERT_NE(healthy_icon, warning_icon);
    const QDateTime when(QDate(2026, 12, 15), QTime(9, 5));
    ASSERT_TRUE(save_download_outcome(*db, channel_id_of(gazeta),
                                      {when, {DownloadProblem::http_error, 404, {}}}));
    window->refresh_in_place();
    const QString reason =
        QStringLiteral("Serwer odpowiedział błędem HTTP 404. (2026-12-15 09:05)");
    EXPECT_EQ(node(gazeta)->toolTip(0), reason);
    EXPECT_EQ(icon_of(gazeta), warning_icon);
    EXPECT_TRUE(node(radio)->toolTip(0).isEmpty());
    EXPECT_EQ(icon_of(radio), healthy_icon);

    select(gazeta);
    QString shown;
    prompter.on_dialog = [&](QDialog& dialog) {
        shown = static_cast<ChannelPropertiesDialog&>(dialog).last_download_label()->text();
        dialog.reject();
    };
    window->tree_commands().wlasciwosci();
    EXPECT_EQ(shown, QStringLiteral("nieudane: ") + reason);

    ASSERT_TRUE(save_download_outcome(*db, channel_id_of(gazeta), {when.addSecs(600), {}}));
    window->dsp_tree();
    EXPECT_TRUE(node(gazeta)->toolTip(0).isEmpty());
    EXPECT_EQ(icon_of(gazeta), healthy_icon);
    select(gazeta);
    window->tree_commands().wlasciwosci();
    EXPECT_EQ(shown, QStringLiteral("udane (2026-12-15 09:15)"));
}

// "Pobierz Newsy" on a channel that answers 404 says why, and the tree shows
// it; once the feed is back its items are listed and the warning goes.
TEST_P(ReaderRefresh, PobierzNewsyShowsWhyAChannelFails) {
    FeedServer feeds;
    db->exec_sql(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
                 {feeds.url("gazeta"), gazeta});
    open_window();
    window->manual_update().set_pause(0ms);
    open_node(gazeta);
    window->pobierz_newsy_kanalu();
    EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Nie udało się pobrać kanału "
                                                            "„Gazeta”: Serwer odpowiedział "
                                                            "błędem HTTP 404.")});
    EXPECT_TRUE(node(gazeta)->toolTip(0).startsWith(
        QStringLiteral("Serwer odpowiedział błędem HTTP 404. (")));

    prompter.messages.clear();
    feeds.set("gazeta", rss_document(QStringLiteral("Gazeta"), {{QStringLiteral("Jedna"), {}},
                                                                {QStringLiteral("Dwie"), {}}}));
    window->pobierz_newsy_kanalu();
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(node(gazeta)->toolTip(0).isEmpty());
    EXPECT_EQ(window->items_model()->rowCount(), 2);
    EXPECT_EQ(count_of(gazeta), 2);
}

// A channel imported from OPML lists its items the first time it is opened,
// and counts them from then on.
TEST_P(ReaderRefresh, ImportedChannelListsItsItems) {
    FeedServer feeds;
    feeds.set("nowy", rss_document(QStringLiteral("Nowy"), {{QStringLiteral("Pierwsza"), {}},
                                                            {QStringLiteral("Druga"), {}},
                                                            {QStringLiteral("Trzecia"), {}}}));
    home.write(QStringLiteral("import.opml"),
               QStringLiteral("<opml version=\"2.0\"><body><outline text=\"Nowy\" xmlUrl=\"%1\"/>"
                              "</body></opml>")
                   .arg(feeds.url("nowy"))
                   .toUtf8());
    open_window();
    window->manual_update().set_pause(0ms);
    prompter.open_file = home.file(QStringLiteral("import.opml"));
    window->importuj_opml();
    QTreeWidgetItem* imported = window->tree()->find_by_caption(QStringLiteral("Nowy"));
    ASSERT_NE(imported, nullptr);
    open_node(ChannelTree::node_id(imported));
    EXPECT_EQ(window->items_model()->rowCount(), 3);
    imported = window->tree()->find_by_caption(QStringLiteral("Nowy"));
    EXPECT_EQ(imported->data(0, kNodeUnreadRole), 3);
}

} // namespace
} // namespace newsvane::test
