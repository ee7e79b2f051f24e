/*
 * Runs work on a detached thread while a local event loop polls a shared flag every 10 ms,
 * returning when the work ends or cancelled() turns true.
 */
#include "wizard/responsive_work.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace newsvane {

bool run_while_responsive(const std::function<void()>& work,
                          const std::function<bool()>& cancelled) {
    // Shared ownership keeps the flag alive for the thread after a cancelled call has returned.
    auto done = std::make_shared<std::atomic_bool>(false);
    std::thread([work, done] {
        work();
        *done = true;
    }).detach();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (*done || (cancelled && cancelled()))
            loop.quit();
    });
    poll.start();
    loop.exec();
    return *done;
}

BlockingRunner responsive_runner(std::function<bool()> cancelled) {
    return [cancelled = std::move(cancelled)](const std::function<void()>& work) {
        return run_while_responsive(work, cancelled);
    };
}

} // namespace newsvane
