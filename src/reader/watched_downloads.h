#pragma once

#include "feeds/feed_downloads.h"

#include <QObject>

#include <vector>

namespace newsvane {

// Feed downloads waited for on the window's thread. Each result ready on the
// libcurl thread reaches this object as a queued signal, and take() waits for
// it in an event loop, so the window keeps painting and answering meanwhile.
class WatchedDownloads : public QObject {
    Q_OBJECT
  public:
    WatchedDownloads(std::vector<FeedRequest> requests, DownloadLimits limits);

    // Waits, with events flowing, until request index is done and hands its
    // result over. Once per index.
    FeedResult take(int index);

  signals:
    // The result of request index is ready; emitted on this object's thread.
    void ready(int index);

  private:
    // A member, so its destructor joins the libcurl thread before the QObject
    // part, which the notices post to, goes away.
    FeedDownloads downloads_;
};

} // namespace newsvane
