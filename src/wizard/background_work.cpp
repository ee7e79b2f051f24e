#include "wizard/background_work.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace newsvane {

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork() {
    *abort_ = true;
    pool_.waitForDone();
}

bool BackgroundWork::run(const std::function<void()>& work) {
    if (cancelled_)
        return false;
    // The watcher outlives this call when a cancel ends the wait early: it
    // counts the work as running until the work has really ended.
    auto* watcher = new QFutureWatcher<void>(this);
    ++running_;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (--running_ == 0)
            emit idle();
    });
    QEventLoop loop;
    connect(watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    connect(this, &BackgroundWork::cancel_requested, &loop, &QEventLoop::quit);
    // A copy of the future: the watcher may be deleted before the loop returns.
    const QFuture<void> future = QtConcurrent::run(&pool_, work);
    watcher->setFuture(future);
    loop.exec();
    return future.isFinished();
}

BlockingRunner BackgroundWork::runner() {
    return {[this](const std::function<void()>& work) { return run(work); }, abort_};
}

void BackgroundWork::cancel() {
    cancelled_ = true;
    *abort_ = true;
    emit cancel_requested();
}

void BackgroundWork::reset() {
    cancelled_ = false;
    if (*abort_)
        abort_ = std::make_shared<std::atomic_bool>(false);
}

void BackgroundWork::wait_until_idle() {
    if (running_ == 0)
        return;
    QEventLoop loop;
    connect(this, &BackgroundWork::idle, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace newsvane
