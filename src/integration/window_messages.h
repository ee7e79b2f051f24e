#pragma once

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

// Messages from the other programs to the reader's main window. The reader
// listens on a local socket named after its window class "TfrmMain", its
// caption "Newsvane", the user id and the installation (as the "already
// running" test counts them), readable by that user alone. A send
// writes the message number, wParam and lParam, and waits until the reader
// answers that its handler has returned; with no reader listening it returns
// at once.
namespace newsvane {

inline constexpr int kMsgNewItems = 2025;    // new items fetched
inline constexpr int kMsgText = 2026;        // never sent
inline constexpr int kMsgNetworkUp = 2027;   // a reachability host answered
inline constexpr int kMsgNetworkDown = 2028; // no reachability host answered
inline constexpr int kMsgStartWizard = 2029; // an address waits in tmp/adr.tmp
inline constexpr int kMsgShowWindow = 2030;  // a second start without an address

// The socket name of the reader's window. Under NEWSVANE_HOME (another
// installation folder, as in tests) it also carries a hash of that folder,
// so such a run never reaches the user's own reader.
QString reader_socket_name();

// Sends one message and waits until the receiver's handler has returned, or
// until answer_wait ends (by default it never does). False when nobody
// listens, the receiver went away or did not answer in time.
bool send_window_message(const QString& socket_name, int msg, int wparam, int lparam,
                         QDeadlineTimer answer_wait = QDeadlineTimer::Forever);

// send_window_message to the reader's window.
bool send_reader_message(int msg, int wparam = 2, int lparam = 20,
                         QDeadlineTimer answer_wait = QDeadlineTimer::Forever);

// How long a background program waits for the reader's handler: a handler
// held up by a question on screen must not hold up the program's pass.
inline constexpr int kBackgroundAnswerWaitMs = 30000;

// The receiving side, for the reader's main window: it listens while it
// lives, calls the handler of each message number on its own (GUI) thread
// and answers the sender after the handler has returned. Numbers without a
// handler are answered at once.
class WindowMessageReceiver : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(int wparam, int lparam)>;

    explicit WindowMessageReceiver(QObject* parent = nullptr);
    ~WindowMessageReceiver() override;

    void set_handler(int msg, Handler handler);

    // Starts listening. A socket file left by a reader that was killed is
    // removed first; a live listener under that name makes this fail.
    bool listen(const QString& socket_name = reader_socket_name());
    QString full_socket_path() const { return server_.fullServerName(); }

    // Runs the handler of msg here; used for sends from this same thread.
    void dispatch(int msg, int wparam, int lparam);

  private:
    void accept_connections();
    void read_message(class QLocalSocket* socket);

    QLocalServer server_;
    std::map<int, Handler> handlers_;
};

} // namespace newsvane
