/*
 * Drives the reader window's message handlers end to end against a real database and the test
 * prompter. SetUp builds three channels and opens the window: two of the channels hold new items
 * and the third holds one read item. Each test writes sys.ini through settings() and then triggers
 * a handler, either by calling message_handlers() directly or by sending a real window message
 * from a helper thread. The results are checked through the tray's last balloon, the item_nowy
 * flags, the selected tree node, the prompter's messages and a marker file the pop-up leaves in
 * the temporary folder.
 */
#include "reader_fixture.h"

#include "integration/folders.h"
#include "integration/window_messages.h"
#include "reader/message_handlers.h"
#include "reader/startup.h"
#include "reader/tray.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <thread>

namespace newsvane::test {
namespace {

class MessageHandlersTest : public ReaderTest {
  protected:
    void SetUp() override {
        // These are tree row ids; items need the channel record's id, so add_item goes through
        // channel_id_of.
        first = add_channel(QStringLiteral("Pierwszy"), kTreeRootId);
        second = add_channel(QStringLiteral("Drugi"), kTreeRootId);
        quiet = add_channel(QStringLiteral("Cichy"), kTreeRootId);
        add_item(channel_id_of(first), QStringLiteral("p1"), 1);
        add_item(channel_id_of(first), QStringLiteral("p2"), 1);
        add_item(channel_id_of(quiet), QStringLiteral("c1"), 0);
        add_item(channel_id_of(second), QStringLiteral("d1"), 1); // the newest new item
        open_window();
    }
    void settings(const QByteArray& ustawienia) {
        // The whole file is rewritten on each call, so a later call drops the earlier lines; the
        // tests expect the handlers to read it again on every notification.
        home.write(QStringLiteral("sys.ini"), "[db]\ndbtype=0\n[ustawienia]\n" + ustawienia);
    }
    int new_items() {
        // With SetUp's data this starts at 3: p1, p2 and d1.
        return scalar(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_nowy=1"));
    }
    QString popup_marker() {
        return QDir(tmp_folder()).filePath(QStringLiteral("vanemsg-started"));
    }
    // Sends a message as another program does: from another thread, waiting
    // until the window's handler has returned.
    bool send(int msg) {
        bool delivered = false;
        bool done = false;
        // The main thread keeps processing events inside wait_until while this thread blocks, so
        // the window can run its handler and let the call return.
        std::thread sender([&] {
            delivered = send_window_message(reader_socket_name(), msg, 2, 20);
            done = true;
        });
        wait_until([&] { return done; }, 10000);
        sender.join();
        return delivered;
    }

    int first = 0, second = 0, quiet = 0;
};

TEST_F(MessageHandlersTest, BalloonListsTheChannelsWithNewItemsAndClearsTheFlags) {
    settings("stylpopup=2\ndsptime=7\n");
    ASSERT_TRUE(window->listen_for_messages());
    ASSERT_TRUE(send(kMsgNewItems));

    EXPECT_EQ(window->tray().last_balloon_title(), QStringLiteral("Newsvane"));
    // Visible channels come in the database's order of the notification list.
    const QStringList lines = window->tray().last_balloon_text().split(QLatin1Char('\n'));
    // The quiet channel holds only a read item, so it gets no line; the numbers are each channel's
    // new items, 2 for p1 and p2 and 1 for d1.
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("Pierwszy (2)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Drugi (1)")));
    // Showing the balloon clears every new flag.
    EXPECT_EQ(new_items(), 0);
    // d1 was added last, so its channel is remembered for the click below.
    EXPECT_EQ(window->state().ostatni_nowy_kanal, second);
    EXPECT_FALSE(QFile::exists(popup_marker()));

    // A click on the balloon opens the window on the channel with the newest item.
    window->hide();
    // The selection follows the click only after this pause, so visibility is checked at once but
    // the selection is awaited.
    window->message_handlers().set_balloon_pause_ms(10);
    emit window->tray().balloon_clicked();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(wait_until(
        [&] { return ChannelTree::node_id(window->tree()->selected_node()) == second; }));
}

TEST_F(MessageHandlersTest, SettingsChooseTheReaction) {
    // Each case gives the settings lines, whether the pop-up marker must appear, how many of the
    // three new flags must remain, and a balloon flag; none of them picks the balloon style, so
    // the balloon text stays empty throughout.
    const struct {
        const char* ustawienia;
        bool popup_started;
        int new_left;
        bool balloon;
    } cases[] = {
        {"stylpopup=0\ndspnoyes=1\n", true, 3, false},
        {"", true, 3, false}, // the defaults start the pop-up
        {"stylpopup=0\ndspnoyes=0\n", false, 0, false},
        {"stylpopup=1\ndspnoyes=7\n", false, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ustawienia);
        // The marker is removed and the flags are set again, leaving c1 read, so each case starts
        // from the same state.
        QFile::remove(popup_marker());
        db->exec_sql(QStringLiteral("UPDATE tb_item SET item_nowy=0"));
        db->exec_sql(QStringLiteral("UPDATE tb_item SET item_nowy=1 WHERE item_title<>'c1'"
                                    " AND item_chanel_id<>?"),
                     {channel_id_of(5000)});
        settings(c.ustawienia);
        window->message_handlers().odbierzMsgPowiadomienie();
        // The pop-up appears only after the call returns, so its presence is awaited and its
        // absence is checked over a 300 ms wait.
        if (c.popup_started)
            EXPECT_TRUE(wait_until([&] { return QFile::exists(popup_marker()); }));
        else
            EXPECT_FALSE(wait_until([&] { return QFile::exists(popup_marker()); }, 300));
        EXPECT_EQ(new_items(), c.new_left);
        EXPECT_TRUE(window->tray().last_balloon_text().isEmpty());
    }
    // None of these settings is an error, so no message was shown.
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(MessageHandlersTest, NoNewItemsOrABadSettingAnnounceNothing) {
    settings("stylpopup=2\n");
    db->exec_sql(QStringLiteral("UPDATE tb_item SET item_nowy=0"));
    window->message_handlers().odbierzMsgPowiadomienie();
    EXPECT_TRUE(window->tray().last_balloon_title().isEmpty());

    db->exec_sql(QStringLiteral("UPDATE tb_item SET item_nowy=1"));
    // A non-numeric value for either setting shows one message that names the bad value, and it
    // shows no balloon.
    settings("stylpopup=dwa\n");
    window->message_handlers().odbierzMsgPowiadomienie();
    settings("stylpopup=2\ndsptime=4s\n");
    window->message_handlers().odbierzMsgPowiadomienie();
    EXPECT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages.value(0).contains(QStringLiteral("dwa")));
    EXPECT_TRUE(window->tray().last_balloon_title().isEmpty());
    // Every item is still new, so neither failed call cleared anything.
    EXPECT_EQ(new_items(), scalar(QStringLiteral("SELECT count(*) FROM tb_item")));
}

TEST_F(MessageHandlersTest, ConnectivityAndTextMessagesChangeNothingVisible) {
    ASSERT_TRUE(window->listen_for_messages());
    window->show();
    select(first);
    // Each message must be delivered and handled without moving the selection, showing a message
    // or touching the flags.
    for (int msg : {kMsgText, kMsgNetworkUp, kMsgNetworkDown})
        EXPECT_TRUE(send(msg)) << msg;
    EXPECT_EQ(ChannelTree::node_id(window->tree()->selected_node()), first);
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(new_items(), 3);
}

TEST_F(MessageHandlersTest, SecondStartHandsItsAddressToTheHiddenWindow) {
    ASSERT_TRUE(window->listen_for_messages());
    QStringList addresses;
    window->set_wizard([&](QWidget*, const QString& address) {
        addresses.append(address);
        return WizardResult{};
    });
    window->hide();
    bool delivered = false;
    bool done = false;
    std::thread second_start([&] {
        // The address keeps its spaces to show that neither the hand-over nor the wizard trims it.
        delivered = hand_over_to_running_reader({QStringLiteral(" feed://127.0.0.1/a.xml ")});
        done = true;
    });
    wait_until([&] { return done; }, 10000);
    second_start.join();

    EXPECT_TRUE(delivered);
    QFile file(QDir(tmp_folder()).filePath(QStringLiteral("adr.tmp")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // adr.tmp receives the address as given, followed by CRLF.
    EXPECT_EQ(file.readAll(), QByteArray(" feed://127.0.0.1/a.xml \r\n"));
    EXPECT_EQ(addresses, QStringList({QStringLiteral(" feed://127.0.0.1/a.xml ")}));
    // The hidden window comes back maximized, with the start node selected.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(ChannelTree::node_id(window->tree()->selected_node()), kTreeStartId);
}

TEST_F(MessageHandlersTest, SecondStartWithoutAddressSendsNothing) {
    ASSERT_TRUE(window->listen_for_messages());
    bool opened = false;
    window->set_wizard([&](QWidget*, const QString&) {
        opened = true;
        return WizardResult{true, 0};
    });
    // An empty argument list and one made only of spaces both count as no address: nothing is
    // sent, no adr.tmp is written and no wizard opens.
    EXPECT_FALSE(hand_over_to_running_reader({}));
    EXPECT_FALSE(hand_over_to_running_reader({QStringLiteral("   ")}));
    EXPECT_FALSE(QFile::exists(QDir(tmp_folder()).filePath(QStringLiteral("adr.tmp"))));
    EXPECT_FALSE(opened);
}

TEST_F(MessageHandlersTest, WizardThatEndsWithOkRebuildsTheTree) {
    window->set_wizard([&](QWidget*, const QString&) {
        add_channel(QStringLiteral("Z kreatora"), kTreeRootId, 7000);
        return WizardResult{true, 0};
    });
    window->message_handlers().odbierzUruchomKreator();
    // Node 7000 exists only in the database when the wizard returns, so finding it in the tree
    // shows the tree was rebuilt after an OK result.
    EXPECT_TRUE(node(7000));
    EXPECT_TRUE(window->state().start_wybrany);
}

} // namespace
} // namespace newsvane::test
