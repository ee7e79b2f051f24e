#pragma once

#include "feeds/download.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Feed downloads side by side: a thread of their own runs them through one
// libcurl multi handle, while the caller takes the results in list order and
// parses and stores them on its own thread.
namespace newsvane {

inline constexpr int kDefaultParallelDownloads = 16;
inline constexpr int kDownloadsPerHost = 2;

// "rownoleglepobieranie" of [ustawienia]: how many feeds download at once.
// The default when the key is missing, not a number or below 1.
int parallel_downloads_setting();

struct FeedRequest {
    QString address; // as stored; options.trim_address trims it for the first GET
    DownloadOptions options;
    HttpValidators validators; // sent as If-None-Match / If-Modified-Since
    QString file_name;         // in tmp/; empty: a name "<n>tmp2.xml" of this transfer's own
};

enum class FeedOutcome {
    failed,       // the first GET failed (no second attempt), or a body was too large
    downloaded,   // the file holds the answer, after the second attempt when the first was no feed
    not_modified, // 304: the feed is as it was when the validators were received
};

struct FeedResult {
    FeedOutcome outcome = FeedOutcome::failed;
    QString file_name; // in tmp/: the caller's from now on, to parse, keep or delete
    // Those of the answer the file holds; empty when that answer gave none,
    // or when the first answer was no feed and the second attempt failed.
    HttpValidators validators;
    // Why the download failed (outcome failed); none otherwise. A downloaded
    // file may still hold no feed: the parser tells.
    DownloadFailure failure;
    // Keeps the file locked against the start-up clean-up while the result
    // lives; the caller lets it go once the file is parsed.
    std::shared_ptr<const WorkFileLock> lock;
};

struct DownloadLimits {
    int transfers = kDefaultParallelDownloads; // at once, at least 1
    int per_host = kDownloadsPerHost;          // at once to one host name
};

class FeedDownloads {
  public:
    // Called on the downloads' own thread right after the result of request
    // index is ready, so wait(index, 0) is true from then on; once per index.
    using ReadyNotice = std::function<void(int index)>;

    // Reads the [proxy] settings and starts the downloads at once, in list
    // order as the limits allow. Whatever ready touches must outlive this
    // object: its destructor joins the thread that calls it.
    explicit FeedDownloads(std::vector<FeedRequest> requests, DownloadLimits limits = {},
                           ReadyNotice ready = {});
    // Stops what still runs and deletes the work files of results not taken.
    ~FeedDownloads();
    FeedDownloads(const FeedDownloads&) = delete;
    FeedDownloads& operator=(const FeedDownloads&) = delete;

    int size() const;
    // Waits at most timeout for request index; true when it is done.
    bool wait(int index, std::chrono::milliseconds timeout);
    // Waits until request index is done (second attempt included) and hands
    // its result over. Once per index.
    FeedResult take(int index);

  private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};

// One feed download as FeedDownloads makes it, on the calling thread's behalf.
FeedResult download_feed_once(const FeedRequest& request);

} // namespace newsvane
