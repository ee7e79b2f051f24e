// FetcherRelauncher (formerly TSynchrListaTimerThread)
#pragma once

#include "integration/processes.h"
#include "integration/reachability.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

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

class FetcherRelauncher : public QThread {
    Q_OBJECT
  public:
    explicit FetcherRelauncher(RelauncherSettings settings = default_relauncher_settings());
    // Waits for the thread; a running one is ended with stop_relauncher instead.
    ~FetcherRelauncher() override;

    // Sets the stop flag and ends a sleep at once; does not wait for a tick
    // in progress.
    void stop();
    bool stopping() const;

    // One tick: a fetcher counts as running when at least one runs. While
    // none runs, the network is tested and a fetcher started when it is up;
    // a running one gets a companion only after ten ticks.
    void tick();
    int tick_counter() const { return tick_counter_; }

  protected:
    void run() override;

  private:
    bool test_network_and_start();

    const RelauncherSettings settings_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<int> tick_counter_ = 0;
};

// Starts a relauncher thread that deletes itself once it has finished.
FetcherRelauncher* start_relauncher(RelauncherSettings settings = default_relauncher_settings());

// Asks the thread to end without waiting for it; a null thread is ignored.
void stop_relauncher(FetcherRelauncher* thread);

} // namespace newsvane
