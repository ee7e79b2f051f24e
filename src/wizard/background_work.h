#pragma once

#include "feeds/download.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

// Blocking work of a window (downloads, feed parsing) run on a pool of threads
// while the window keeps handling events.
namespace newsvane {

// Runs work and reports whether it ran to its end; false when it was
// cancelled. The downloads the work starts take abort, which the cancel sets.
struct BlockingRunner {
    std::function<bool(const std::function<void()>& work)> run;
    AbortFlag abort;

    bool operator()(const std::function<void()>& work) const { return run(work); }
};

// The pool of one window. Each piece of work runs through QtConcurrent and is
// watched by a QFutureWatcher; the window waits for it in an event loop that
// ends on the watcher's finished signal or on cancel(), never on a timer.
// A cancel also sets the abort flag, which ends the downloads that work
// started with it. Work still running after a cancel is waited for before this
// object goes away. Every call belongs on the window's thread.
class BackgroundWork : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundWork(QObject* parent = nullptr);
    // Aborts the downloads still running and waits for the work.
    ~BackgroundWork() override;

    // Runs work on the pool and waits for it with events flowing: true once
    // it has ended; false when cancel() comes first (the work runs on to its
    // end, and is waited for later) or had already come (the work never
    // starts).
    bool run(const std::function<void()>& work);
    // run() and the current abort flag as a BlockingRunner; valid while this
    // object lives.
    BlockingRunner runner();
    // Set by cancel(): downloads given it end at once and fail.
    AbortFlag abort_flag() const { return abort_; }

    // Ends the current wait at once, aborts the downloads given the abort
    // flag and refuses later work until reset().
    void cancel();
    // Accepts work again, with a fresh abort flag: work a cancel left running
    // keeps the flag that ends it.
    void reset();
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
    std::shared_ptr<std::atomic_bool> abort_ = std::make_shared<std::atomic_bool>(false);
};

} // namespace newsvane
