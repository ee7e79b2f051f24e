#pragma once

#include <QObject>
#include <QThreadPool>

#include <functional>

// Blocking work of a window (downloads, feed parsing) run on a pool of threads
// while the window keeps handling events.
namespace newsvane {

// Runs work and reports whether it ran to its end; false when it was cancelled.
using BlockingRunner = std::function<bool(const std::function<void()>& work)>;

// The pool of one window. Each piece of work runs through QtConcurrent and is
// watched by a QFutureWatcher; the window waits for it in an event loop that
// ends on the watcher's finished signal or on cancel(), never on a timer.
// Work still running after a cancel is waited for before this object goes
// away. Every call belongs on the window's thread.
class BackgroundWork : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundWork(QObject* parent = nullptr);
    // Waits for the work still running.
    ~BackgroundWork() override;

    // Runs work on the pool and waits for it with events flowing: true once
    // it has ended; false when cancel() comes first (the work runs on to its
    // end, and is waited for later) or had already come (the work never
    // starts).
    bool run(const std::function<void()>& work);
    // run() as a BlockingRunner; valid while this object lives.
    BlockingRunner runner();

    // Ends the current wait at once and refuses later work until reset().
    void cancel();
    void reset() { cancelled_ = false; }
    bool cancelled() const { return cancelled_; }

    bool busy() const { return running_ > 0; }
    // Waits, with events flowing, until no work runs any more.
    void wait_until_idle();

  signals:
    void cancel_requested();
    // The last piece of work still running has ended.
    void idle();

  private:
    QThreadPool pool_;
    int running_ = 0;
    bool cancelled_ = false;
};

} // namespace newsvane
