// FetcherRelauncher (formerly TSynchrListaTimerThread)
#pragma once

#include "integration/processes.h"
#include "integration/reachability.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>

// The fetcher relauncher of the reader and vanechan: a thread that every two
// minutes looks whether a fetcher runs, tests the network (telling the
// reader) and starts newsvanereader when the network is up. It touches no
// database connection.
namespace newsvane {

// Starts the fetcher hidden at idle priority; always true, a failed start is
// only logged and the next tick tries again.
bool start_fetcher();

// Requests the usage counter page (sys.ini serwer/licznik) with "id=" and the
// installation id; the answer and every error are ignored. Nothing happens
// when no counter address is set.
void send_counter_hit(const QString& installation_id);

struct RelauncherSettings {
    std::chrono::milliseconds interval{120000};
    // The fetcher's full path; its file name is what the process test looks for.
    QString fetcher_path;
    std::chrono::milliseconds ping_timeout = kPingTimeout;
};

RelauncherSettings default_relauncher_settings();

// The relauncher's work, living on the relauncher's thread: a timer whose
// every timeout runs one tick, the next interval counted from the tick's end.
class RelauncherWorker : public QObject {
    Q_OBJECT
  public:
    explicit RelauncherWorker(const RelauncherSettings& settings);

    // Starts the timer; called on the worker's own thread.
    void begin();
    // Stops the timer; called on the worker's own thread.
    void end();

    // One tick: a fetcher counts as running when at least one runs. While
    // none runs, the network is tested and a fetcher started when it is up;
    // a running one gets a companion only after ten ticks.
    void tick();
    int tick_counter() const { return tick_counter_; }

  private:
    bool test_network_and_start();

    const RelauncherSettings settings_;
    QTimer timer_{this}; // a child: it moves to the worker's thread with it
    std::atomic<int> tick_counter_ = 0;
};

// The relauncher: a thread of its own whose event loop runs the worker's
// ticks. Stopping ends the thread's loop, so a sleep ends at once; a tick in
// progress runs to its end first. The thread is joined before this object
// goes away.
class FetcherRelauncher {
  public:
    explicit FetcherRelauncher(RelauncherSettings settings = default_relauncher_settings());
    // Stops the thread and waits for it.
    ~FetcherRelauncher();
    FetcherRelauncher(const FetcherRelauncher&) = delete;
    FetcherRelauncher& operator=(const FetcherRelauncher&) = delete;

    void start();
    // Asks the thread to end without waiting for it.
    void stop();
    // Waits for the thread to end; false when the deadline passed first.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool running() const { return thread_.isRunning(); }
    int tick_counter() const { return worker_.tick_counter(); }

  private:
    QThread thread_;
    RelauncherWorker worker_;
};

} // namespace newsvane
