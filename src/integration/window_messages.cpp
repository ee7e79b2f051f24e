#include "integration/window_messages.h"

#include "integration/log.h"
#include "integration/processes.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QtEndian>

#include <array>
#include <mutex>
#include <unistd.h>

namespace newsvane {

namespace {

constexpr int kMessageSize = 3 * sizeof(qint32);
constexpr int kAnswerSize = sizeof(qint32);

// Receivers of this process by socket name: a send from the receiver's own
// thread runs the handler directly, as a window's own thread would, instead
// of waiting for an answer only that thread could give.
std::mutex registry_mutex;
std::map<QString, WindowMessageReceiver*> registry;

WindowMessageReceiver* local_receiver(const QString& socket_name) {
    std::lock_guard lock(registry_mutex);
    const auto it = registry.find(socket_name);
    return it == registry.end() ? nullptr : it->second;
}

void unregister(WindowMessageReceiver* receiver) {
    std::lock_guard lock(registry_mutex);
    std::erase_if(registry, [receiver](const auto& entry) { return entry.second == receiver; });
}

QByteArray encode_message(int msg, int wparam, int lparam) {
    QByteArray bytes(kMessageSize, Qt::Uninitialized);
    const std::array<qint32, 3> values{msg, wparam, lparam};
    for (size_t i = 0; i < values.size(); ++i)
        qToBigEndian<qint32>(values[i], bytes.data() + i * sizeof(qint32));
    return bytes;
}

// Any answer follows the handler's return; a lost connection or the end of
// the wait gives false.
bool wait_for_answer(QLocalSocket& socket, QDeadlineTimer deadline) {
    while (socket.bytesAvailable() < kAnswerSize) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

bool is_live_server(const QString& socket_name) {
    QLocalSocket probe;
    probe.connectToServer(socket_name);
    return probe.waitForConnected(1000);
}

} // namespace

QString reader_socket_name() {
    // One reader per user and installation, as the "already running" test counts.
    const QByteArray installation = installation_identity().toUtf8();
    return QStringLiteral("TfrmMain-Newsvane-%1-").arg(getuid()) +
           QString::fromLatin1(
               QCryptographicHash::hash(installation, QCryptographicHash::Sha1).toHex().left(12));
}

bool send_window_message(const QString& socket_name, int msg, int wparam, int lparam,
                         QDeadlineTimer answer_wait) {
    if (WindowMessageReceiver* receiver = local_receiver(socket_name);
        receiver && receiver->thread() == QThread::currentThread()) {
        receiver->dispatch(msg, wparam, lparam);
        return true;
    }
    QLocalSocket socket;
    socket.connectToServer(socket_name);
    if (!socket.waitForConnected())
        return false;
    socket.write(encode_message(msg, wparam, lparam));
    if (!socket.waitForBytesWritten(-1) && socket.bytesToWrite() > 0)
        return false;
    return wait_for_answer(socket, answer_wait);
}

bool send_reader_message(int msg, int wparam, int lparam, QDeadlineTimer answer_wait) {
    return send_window_message(reader_socket_name(), msg, wparam, lparam, answer_wait);
}

WindowMessageReceiver::WindowMessageReceiver(QObject* parent) : QObject(parent) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this,
            &WindowMessageReceiver::accept_connections);
}

WindowMessageReceiver::~WindowMessageReceiver() {
    unregister(this);
}

void WindowMessageReceiver::set_handler(int msg, Handler handler) {
    handlers_[msg] = std::move(handler);
}

bool WindowMessageReceiver::listen(const QString& socket_name) {
    // listen() with access options renames its socket over any file of that
    // name, so a live listener must be detected here.
    if (is_live_server(socket_name)) {
        qCWarning(lcIntegration) << "another receiver listens on" << socket_name;
        return false;
    }
    QLocalServer::removeServer(socket_name);
    if (!server_.listen(socket_name)) {
        qCWarning(lcIntegration) << "cannot listen for messages on" << socket_name
                                 << server_.errorString();
        return false;
    }
    std::lock_guard lock(registry_mutex);
    registry[socket_name] = this;
    return true;
}

void WindowMessageReceiver::dispatch(int msg, int wparam, int lparam) {
    const auto it = handlers_.find(msg);
    if (it != handlers_.end() && it->second)
        it->second(wparam, lparam);
}

void WindowMessageReceiver::accept_connections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read_message(socket); });
        if (socket->bytesAvailable() > 0)
            read_message(socket);
    }
}

// One message per connection. The handler may run a nested event loop (a
// modal dialog), during which the sender can give up and the socket go away.
void WindowMessageReceiver::read_message(QLocalSocket* socket) {
    if (socket->bytesAvailable() < kMessageSize)
        return;
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const QByteArray bytes = socket->read(kMessageSize);
    const int msg = qFromBigEndian<qint32>(bytes.constData());
    const int wparam = qFromBigEndian<qint32>(bytes.constData() + sizeof(qint32));
    const int lparam = qFromBigEndian<qint32>(bytes.constData() + 2 * sizeof(qint32));
    QPointer<QLocalSocket> guard(socket);
    dispatch(msg, wparam, lparam);
    if (!guard)
        return;
    guard->write(QByteArray(kAnswerSize, '\0'));
    guard->flush();
    guard->disconnectFromServer();
}

} // namespace newsvane
