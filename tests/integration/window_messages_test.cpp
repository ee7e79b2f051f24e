/*
 * Exercises local-socket messages between a WindowMessageReceiver and send_window_message. Most
 * tests listen on a name unique to the test and process, send from a std::async worker, and keep
 * this thread's event loop running through serve_until_ready so the listening thread can answer.
 * The cases cover a sender blocked until the handler returns, one giving up at its deadline, a
 * missing or stale socket, socket permissions, and the per-user, per-folder reader name.
 */
#include "integration/window_messages.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace newsvane;

namespace {

QString unique_name(const char* test) {
    // The pid keeps parallel test runs from sharing a socket name.
    return QStringLiteral("nv-msg-test-%1-%2").arg(QString::fromLatin1(test)).arg(getpid());
}

// Runs the event loop of this (GUI) thread until the future is ready.
template <typename T> T serve_until_ready(std::future<T>& result) {
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}

// A socket file with nobody behind it, as a killed reader leaves.
void leave_stale_socket(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // qstrncpy stops at the size of sun_path and always terminates the string, so a long path is
    // cut short rather than overflowing.
    qstrncpy(addr.sun_path, QFile::encodeName(path).constData(), sizeof addr.sun_path);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing without unlinking leaves the socket file on disk with no listener behind it.
    close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

} // namespace

TEST(WindowMessages, SenderWaitsUntilTheHandlerHasReturned) {
    const QString name = unique_name("wait");
    WindowMessageReceiver receiver;
    ASSERT_TRUE(receiver.listen(name));

    // Atomic because the worker thread sets it while the handler reads it on this thread.
    std::atomic<bool> sender_returned = false;
    bool returned_during_handler = true;
    std::vector<std::tuple<int, int, int>> received;
    for (int msg : {kMsgNewItems, kMsgNetworkUp}) {
        // Each handler records its message, sleeps 200 ms, and only then checks whether the sender
        // has returned. Seeing false proves the sender was still waiting.
        receiver.set_handler(msg, [&, msg](int wparam, int lparam) {
            received.emplace_back(msg, wparam, lparam);
            QThread::msleep(200);
            returned_during_handler = sender_returned;
        });
    }

    auto sent = std::async(std::launch::async, [&] {
        const bool ok = send_window_message(name, kMsgNewItems, 2, 20);
        sender_returned = true;
        return ok;
    });
    EXPECT_TRUE(serve_until_ready(sent));
    EXPECT_FALSE(returned_during_handler);

    // Reset, or the handler would still see true from the first round and the check below would
    // fail.
    sender_returned = false;
    auto second = std::async(std::launch::async, [&] {
        const bool ok = send_window_message(name, kMsgNetworkUp, 7, -3);
        sender_returned = true;
        return ok;
    });
    EXPECT_TRUE(serve_until_ready(second));
    EXPECT_FALSE(returned_during_handler);
    const std::vector<std::tuple<int, int, int>> expected{{kMsgNewItems, 2, 20},
                                                          {kMsgNetworkUp, 7, -3}};
    EXPECT_EQ(received, expected);
}

TEST(WindowMessages, MessageWithoutHandlerIsAnswered) {
    const QString name = unique_name("nohandler");
    WindowMessageReceiver receiver;
    ASSERT_TRUE(receiver.listen(name));
    auto sent =
        std::async(std::launch::async, [&] { return send_window_message(name, kMsgText, 2, 20); });
    EXPECT_TRUE(serve_until_ready(sent));
}

TEST(WindowMessages, SendWithNoReceiverReturnsAtOnce) {
    const QString name = unique_name("none");
    EXPECT_FALSE(send_window_message(name, kMsgNewItems, 2, 20));

    // A socket file left behind by a killed reader: still nobody listening.
    leave_stale_socket(QDir::temp().filePath(name));
    EXPECT_FALSE(send_window_message(name, kMsgNewItems, 2, 20));
    QFile::remove(QDir::temp().filePath(name));
}

// A handler held up (by a question on screen, say) must not hold up a
// background sender for ever: the sender gives up while the handler runs.
TEST(WindowMessages, SenderGivesUpWhenTheAnswerWaitEnds) {
    const QString name = unique_name("late");
    WindowMessageReceiver receiver;
    ASSERT_TRUE(receiver.listen(name));

    std::future<bool> sent;
    bool sender_returned_during_handler = false;
    receiver.set_handler(kMsgNewItems, [&](int, int) {
        // The handler keeps turning this thread's event loop until the send has finished, standing
        // in for a question on screen. With a 300 ms deadline the sender returns false while the
        // handler is still in that loop.
        while (sent.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            QCoreApplication::processEvents();
        sender_returned_during_handler = true;
    });
    sent = std::async(std::launch::async, [&] {
        return send_window_message(name, kMsgNewItems, 2, 20, QDeadlineTimer(300));
    });
    EXPECT_FALSE(serve_until_ready(sent));
    QCoreApplication::processEvents();
    EXPECT_TRUE(sender_returned_during_handler);
}

TEST(WindowMessages, ReceiverReplacesAStaleSocketButNotALiveOne) {
    const QString name = unique_name("stale");
    leave_stale_socket(QDir::temp().filePath(name));
    WindowMessageReceiver first;
    ASSERT_TRUE(first.listen(name));

    WindowMessageReceiver second;
    // The first receiver replaced the stale file. While it lives, a second listen on the same name
    // fails, and messages still reach the first.
    EXPECT_FALSE(second.listen(name));

    bool first_handled = false;
    first.set_handler(kMsgNetworkDown, [&](int, int) { first_handled = true; });
    auto sent = std::async(std::launch::async,
                           [&] { return send_window_message(name, kMsgNetworkDown, 2, 20); });
    EXPECT_TRUE(serve_until_ready(sent));
    EXPECT_TRUE(first_handled);
}

TEST(WindowMessages, SocketIsPrivateToTheUser) {
    const QString name = unique_name("perm");
    WindowMessageReceiver receiver;
    ASSERT_TRUE(receiver.listen(name));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(receiver.full_socket_path()).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    // The socket file must belong to the current user and have no group or other permission bits.
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
}

TEST(WindowMessages, SendFromTheReceiversOwnThreadRunsTheHandlerDirectly) {
    const QString name = unique_name("self");
    WindowMessageReceiver receiver;
    ASSERT_TRUE(receiver.listen(name));
    int handled = 0;
    receiver.set_handler(kMsgNetworkUp, [&](int, int) { ++handled; });
    // Sent from the listening thread itself, the handler has already run by the time
    // send_window_message returns.
    EXPECT_TRUE(send_window_message(name, kMsgNetworkUp, 2, 20));
    EXPECT_EQ(handled, 1);
}

TEST(WindowMessages, ReaderSocketNameIsPerUserAndPerInstallationFolder) {
    // The name starts with a fixed part and the user id. What follows the dash stays the same
    // between calls, but differs between two TempHome folders.
    const QString base = QStringLiteral("TfrmMain-Newsvane-%1").arg(getuid());
    QString first;
    {
        newsvane::test::TempHome home;
        first = reader_socket_name();
        EXPECT_TRUE(first.startsWith(base + u'-'));
        EXPECT_EQ(reader_socket_name(), first);
    }
    newsvane::test::TempHome other;
    EXPECT_NE(reader_socket_name(), first);
}
