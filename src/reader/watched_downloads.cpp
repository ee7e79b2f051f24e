#include "reader/watched_downloads.h"

#include <QEventLoop>

#include <chrono>

namespace newsvane {

WatchedDownloads::WatchedDownloads(std::vector<FeedRequest> requests, DownloadLimits limits)
    : downloads_(std::move(requests), limits, [this](int index) {
          // On the libcurl thread: the signal follows on this object's thread.
          QMetaObject::invokeMethod(
              this, [this, index] { emit ready(index); }, Qt::QueuedConnection);
      }) {}

FeedResult WatchedDownloads::take(int index) {
    QEventLoop loop;
    connect(this, &WatchedDownloads::ready, &loop, &QEventLoop::quit);
    // A result that came before the connection is seen here; one that comes
    // later posts its signal, which only an event loop delivers, so it ends
    // the next exec() and none is lost.
    while (!downloads_.wait(index, std::chrono::milliseconds(0)))
        loop.exec();
    return downloads_.take(index);
}

} // namespace newsvane
