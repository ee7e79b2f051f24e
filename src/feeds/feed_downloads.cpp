/*
 * Runs a list of feed downloads on one worker thread through a libcurl multi handle and passes
 * each result to the caller under a mutex. The Worker constructor queues every request and starts
 * the thread. run() then loops over perform, collect and start_ready until no transfer is active
 * or stop_ is set, so downloads are already under way when the constructor returns. Each job
 * writes to a work file in the tmp folder. An answer that holds no feed gets one second attempt
 * into a ".part" file, which replaces the first file only if that attempt succeeds. publish() is
 * the only place where a result becomes visible to wait() and take(), and the destructor stops the
 * thread and deletes work files whose results were never taken.
 */
#include "feeds/feed_downloads.h"

#include "feeds/feed_reader.h"
#include "feeds/transfer.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/settings_file.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <libxml/parser.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace newsvane {

// A missing key, a value that is not a number, or a value below 1 all fall back to
// kDefaultParallelDownloads, so a stored 0 or -3 gives 16.
int parallel_downloads_setting() {
    const std::optional<int> value =
        read_setting_int(QStringLiteral("ustawienia"), QStringLiteral("rownoleglepobieranie"),
                         kDefaultParallelDownloads);
    return value && *value >= 1 ? *value : kDefaultParallelDownloads;
}

// The thread that runs the transfers. Jobs, the pending queue and the host
// counts belong to it; results cross to the caller under the mutex.
class FeedDownloads::Worker {
  public:
    Worker(std::vector<FeedRequest> requests, DownloadLimits limits, ReadyNotice ready);
    ~Worker();

    int size() const { return int(jobs_.size()); }
    bool wait(int index, std::chrono::milliseconds timeout);
    FeedResult take(int index);

  private:
    // One request's state across both attempts. Only the worker thread touches it, and
    // remove_leftovers reads it after that thread has joined.
    struct Job {
        FeedRequest request;
        QString host;
        QString file_name;
        bool claimed = false; // a name of our own: deleted unless the result is taken
        bool second = false;  // the second attempt is what runs now
        QString part_name;    // where the second attempt writes until it succeeds
        // The descriptor of the file the current attempt writes, or -1 when none is open.
        // end_transfer hands it to a WorkFileLock instead of closing it.
        int fd = -1;
        std::shared_ptr<WorkFileLock> lock;             // of file_name, once written
        std::chrono::steady_clock::time_point deadline; // both attempts end by then
        std::unique_ptr<Transfer> transfer;
        bool running = false; // the transfer is in the multi handle
    };

    void run();
    void start_ready();
    void start(size_t index);
    bool open_transfer(Job& job, const QString& address, const QString& file,
                       const DownloadOptions& options, const HttpValidators& validators);
    void collect();
    void finish(size_t index, CURLcode code);
    void finish_first(size_t index, TransferEnd end, const HttpValidators& received,
                      const DownloadFailure& failure);
    void finish_second(size_t index, TransferEnd end, const HttpValidators& received,
                       std::shared_ptr<WorkFileLock> part_lock);
    void refuse_too_large(size_t index);
    std::shared_ptr<WorkFileLock> end_transfer(Job& job);
    void close_transfer(Job& job);
    void publish(size_t index, FeedOutcome outcome, const HttpValidators& validators = {},
                 const DownloadFailure& failure = {});
    QString path(const QString& name) const { return QDir(tmp_).filePath(name); }
    void remove_leftovers();

    const QString tmp_;
    const std::optional<TProxy> proxy_;
    const std::chrono::milliseconds time_limit_;
    const DownloadLimits limits_;
    const ReadyNotice ready_;
    // Sized once in the constructor and never resized. This keeps the &job stored as
    // CURLOPT_PRIVATE valid, and collect() turns that pointer back into an index by subtraction.
    std::vector<Job> jobs_;
    // Indices of jobs not yet started. A second attempt goes to the front.
    std::deque<size_t> pending_;
    // Transfers running now for each lowercased host. open_transfer raises the count and
    // close_transfer lowers it.
    std::map<QString, int> per_host_;
    // The number of easy handles in multi_; run() ends once it reaches zero.
    int active_ = 0;
    CURLM* multi_ = nullptr;

    std::mutex mutex_;
    std::condition_variable finished_;
    // One slot per request, filled by publish(). It is guarded by mutex_ together with taken_.
    std::vector<std::optional<FeedResult>> results_;
    // Marks results handed over by take(), so that remove_leftovers leaves their files in place.
    std::vector<bool> taken_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Both limits are clamped to at least 1, so limits of {0, 0} run one transfer at a time with one
// per host.
FeedDownloads::Worker::Worker(std::vector<FeedRequest> requests, DownloadLimits limits,
                              ReadyNotice ready)
    : tmp_(tmp_folder()), proxy_(read_proxy_settings()),
      time_limit_(transfer_time_limit_setting()), limits_{std::max(1, limits.transfers),
                                                          std::max(1, limits.per_host)},
      ready_(std::move(ready)), results_(requests.size()), taken_(requests.size(), false) {
    init_curl_once();
    // The worker tests its files with libxml2 while the caller parses; the
    // library wants its global state set up before threads use it.
    xmlInitParser();
    multi_ = curl_multi_init();
    jobs_.resize(requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
        Job& job = jobs_[i];
        job.request = std::move(requests[i]);
        // The per-host limit counts against this key, so addresses that differ only in the case of
        // the host name share one count.
        job.host = QUrl(job.request.address.trimmed()).host().toLower();
        job.file_name = job.request.file_name;
        pending_.push_back(i);
    }
    // The thread starts only after jobs_ and pending_ are complete, because run() reads them
    // without a lock.
    thread_ = std::thread([this] { run(); });
}

// Setting stop_ and waking the poll makes the thread leave its loop and remove every easy handle.
// Only then are leftover files deleted and the multi handle cleaned up.
FeedDownloads::Worker::~Worker() {
    stop_ = true;
    curl_multi_wakeup(multi_);
    thread_.join();
    remove_leftovers();
    curl_multi_cleanup(multi_);
}

// An out-of-range index counts as done at once. Otherwise this returns whether the result arrived
// within the timeout.
bool FeedDownloads::Worker::wait(int index, std::chrono::milliseconds timeout) {
    if (index < 0 || index >= size())
        return true;
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, timeout, [&] { return results_[size_t(index)].has_value(); });
}

// An out-of-range index gives a default FeedResult, whose outcome is failed. Otherwise it blocks
// without a timeout until publish() fills the slot, and marks the slot taken so the destructor
// keeps the file.
FeedResult FeedDownloads::Worker::take(int index) {
    if (index < 0 || index >= size())
        return {};
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return results_[size_t(index)].has_value(); });
    taken_[size_t(index)] = true;
    // Moved out, so the lock goes when the caller lets the result go.
    return std::move(*results_[size_t(index)]);
}

void FeedDownloads::Worker::run() {
    start_ready();
    while (!stop_) {
        int running = 0;
        curl_multi_perform(multi_, &running);
        collect();
        start_ready();
        // Stopping when nothing runs is enough. With no active transfer every host count is zero,
        // so start_ready has drained pending_, either into running transfers or into immediate
        // failures.
        if (active_ == 0)
            break;
        // Sleeps until there is socket activity or a wakeup from the destructor, and for at most
        // one second.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Closes the transfers that stop_ interrupted. Those jobs never publish a result.
    for (Job& job : jobs_)
        close_transfer(job);
}

// Starts pending jobs in list order while the limits allow; a job whose host
// is busy waits, and the jobs behind it may go first.
void FeedDownloads::Worker::start_ready() {
    for (auto it = pending_.begin(); it != pending_.end() && active_ < limits_.transfers;) {
        const size_t index = *it;
        // With per_host 2 and jobs A1, A2, A3, B1 in that order, A1 and A2 start, A3 is skipped
        // and stays queued, and B1 starts.
        if (per_host_[jobs_[index].host] >= limits_.per_host) {
            ++it;
            continue;
        }
        // erase returns the next iterator. start() may publish a failure without raising active_,
        // in which case the loop goes on to the next job.
        it = pending_.erase(it);
        start(index);
    }
}

void FeedDownloads::Worker::start(size_t index) {
    Job& job = jobs_[index];
    const FeedRequest& request = job.request;
    // The first attempt fixes the deadline that both attempts share. A request timeout of zero or
    // less uses the transfer time limit setting instead.
    if (!job.second) {
        DownloadOptions options = request.options;
        if (options.total_timeout.count() <= 0)
            options.total_timeout = time_limit_;
        job.deadline = std::chrono::steady_clock::now() + options.total_timeout;
        // With no name given, one is reserved in tmp. claimed marks it as ours, so the destructor
        // deletes it if the result is never taken. An empty name means the reservation failed, and
        // the job fails as unreachable.
        if (job.file_name.isEmpty()) {
            job.file_name = reserve_work_file_in(tmp_, QString::fromLatin1(kFetcherFileSuffix));
            job.claimed = !job.file_name.isEmpty();
        }
        const QString address =
            request.options.trim_address ? request.address.trimmed() : request.address;
        if (job.file_name.isEmpty() ||
            !open_transfer(job, address, job.file_name, options, request.validators))
            publish(index, FeedOutcome::failed, {},
                    {DownloadProblem::unreachable, 0, QStringLiteral("no transfer started")});
        return;
    }
    // The second attempt sends the address as stored and no validators, and
    // has what is left of the first one's time.
    DownloadOptions options = second_attempt_options(request.options);
    // The second attempt gets only the time that is left. For example, a 30 s deadline of which
    // the first attempt used 12 s leaves 18 s. At zero or below no part file is reserved and the
    // attempt fails at once, which keeps the first file.
    options.total_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(
        job.deadline - std::chrono::steady_clock::now());
    if (options.total_timeout.count() > 0)
        job.part_name = reserve_work_file_in(tmp_, job.file_name + QStringLiteral(".part"));
    if (job.part_name.isEmpty() || !open_transfer(job, request.address, job.part_name, options, {}))
        finish_second(index, TransferEnd::failed, {}, nullptr);
}

bool FeedDownloads::Worker::open_transfer(Job& job, const QString& address, const QString& file,
                                          const DownloadOptions& options,
                                          const HttpValidators& validators) {
    // On any failure in this function nothing has been counted as running, so the caller's failure
    // path has no counters to undo.
    job.fd = create_work_file(path(file));
    if (job.fd < 0)
        return false;
    job.transfer = std::make_unique<Transfer>(address, job.fd, options, proxy_, validators);
    if (!job.transfer->ready()) {
        close_transfer(job);
        return false;
    }
    // The job's address travels with the easy handle, so collect() can find the job when libcurl
    // reports the transfer done.
    curl_easy_setopt(job.transfer->handle(), CURLOPT_PRIVATE, &job);
    curl_multi_add_handle(multi_, job.transfer->handle());
    job.running = true;
    ++active_;
    ++per_host_[job.host];
    return true;
}

void FeedDownloads::Worker::collect() {
    int left = 0;
    // Only CURLMSG_DONE messages end a transfer. Other messages are skipped.
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode code = message->data.result;
        Job* job = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &job);
        finish(size_t(job - jobs_.data()), code);
    }
}

void FeedDownloads::Worker::finish(size_t index, CURLcode code) {
    Job& job = jobs_[index];
    // The end kind, the failure and the validators are read before end_transfer, which destroys
    // the Transfer.
    const TransferEnd end = job.transfer->end(code);
    const DownloadFailure failure = job.transfer->failure(code);
    const HttpValidators received = job.transfer->received();
    // The lock holds the descriptor of the file just written. A first attempt keeps it in the job.
    // A second attempt passes it to finish_second, which keeps it only if the rename succeeds.
    std::shared_ptr<WorkFileLock> lock = end_transfer(job);
    if (job.second) {
        finish_second(index, end, received, std::move(lock));
        return;
    }
    job.lock = std::move(lock);
    finish_first(index, end, received, failure);
}

// A first answer that holds no feed is fetched once more, ahead of the jobs
// still waiting.
void FeedDownloads::Worker::finish_first(size_t index, TransferEnd end,
                                         const HttpValidators& received,
                                         const DownloadFailure& failure) {
    // Failed, 304 and too-large answers end the job here. Only a downloaded body is tested as a
    // feed.
    switch (end) {
    case TransferEnd::failed:
        publish(index, FeedOutcome::failed, {}, failure);
        return;
    case TransferEnd::not_modified:
        publish(index, FeedOutcome::not_modified);
        return;
    case TransferEnd::too_large:
        refuse_too_large(index);
        return;
    case TransferEnd::downloaded:
        break;
    }
    if (is_feed_file(path(jobs_[index].file_name))) {
        publish(index, FeedOutcome::downloaded, received);
        return;
    }
    // The first answer's file and its lock stay in the job, and the host slot is already free. The
    // next start_ready() in run() therefore starts the second attempt ahead of older pending jobs.
    jobs_[index].second = true;
    pending_.push_front(index);
}

// The second attempt replaces the file only when it succeeds; either way the
// channel counts as downloaded. The first answer's validators are never kept:
// they would make an unchanged page of no feed answer 304 from then on.
void FeedDownloads::Worker::finish_second(size_t index, TransferEnd end,
                                          const HttpValidators& received,
                                          std::shared_ptr<WorkFileLock> part_lock) {
    Job& job = jobs_[index];
    // Too large: the part file is dropped, and refuse_too_large also deletes the first answer's
    // file, so the job fails.
    if (end == TransferEnd::too_large) {
        QFile::remove(path(job.part_name));
        job.part_name.clear();
        refuse_too_large(index);
        return;
    }
    // If the second attempt failed, timed out or could not be renamed, the first answer's file and
    // its lock stay in place.
    const bool replaced = end == TransferEnd::downloaded &&
                          std::rename(QFile::encodeName(path(job.part_name)).constData(),
                                      QFile::encodeName(path(job.file_name)).constData()) == 0;
    if (!replaced && !job.part_name.isEmpty())
        QFile::remove(path(job.part_name));
    if (replaced)
        job.lock = std::move(part_lock);
    job.part_name.clear();
    publish(index, FeedOutcome::downloaded, replaced ? received : HttpValidators{});
}

// A document past its size limit is not kept, nor fetched a second time.
void FeedDownloads::Worker::refuse_too_large(size_t index) {
    qCWarning(lcFeeds) << "document too large:" << jobs_[index].request.address;
    // publish() then drops the job's lock, because the outcome is failed.
    QFile::remove(path(jobs_[index].file_name));
    publish(index, FeedOutcome::failed, {}, {DownloadProblem::too_large, 0, {}});
}

// Ends the job's transfer; the descriptor that wrote the file stays open as
// the file's lock.
std::shared_ptr<WorkFileLock> FeedDownloads::Worker::end_transfer(Job& job) {
    // The fd is taken out of the job first so that close_transfer does not close it. A negative fd
    // gives no lock.
    const int fd = job.fd;
    job.fd = -1;
    close_transfer(job);
    return fd >= 0 ? std::make_shared<WorkFileLock>(fd) : nullptr;
}

void FeedDownloads::Worker::close_transfer(Job& job) {
    // Only a running transfer changes the counters. Calling this again, or on a job that never
    // started, leaves active_ and per_host_ as they are.
    if (job.running) {
        curl_multi_remove_handle(multi_, job.transfer->handle());
        job.running = false;
        --active_;
        --per_host_[job.host];
    }
    job.transfer.reset();
    if (job.fd >= 0) {
        close(job.fd);
        job.fd = -1;
    }
}

void FeedDownloads::Worker::publish(size_t index, FeedOutcome outcome,
                                    const HttpValidators& validators,
                                    const DownloadFailure& failure) {
    {
        std::lock_guard lock(mutex_);
        // The lock is moved out of the job and kept only for downloaded results. Failed and
        // not_modified results release the descriptor here, yet file_name is still reported.
        std::shared_ptr<WorkFileLock> file_lock = std::move(jobs_[index].lock);
        if (outcome != FeedOutcome::downloaded)
            file_lock.reset();
        results_[index] =
            FeedResult{outcome, jobs_[index].file_name, validators, failure, std::move(file_lock)};
        finished_.notify_all();
    }
    // Outside the lock: the notice may call wait() or take() at once.
    if (ready_)
        ready_(int(index));
}

// Runs after the join, so no transfer is writing. Part files always go; claimed files go only when
// their result was never taken; names the caller gave are left alone.
void FeedDownloads::Worker::remove_leftovers() {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < jobs_.size(); ++i) {
        const Job& job = jobs_[i];
        if (!job.part_name.isEmpty())
            QFile::remove(path(job.part_name));
        if (job.claimed && !taken_[i])
            QFile::remove(path(job.file_name));
    }
}

FeedDownloads::FeedDownloads(std::vector<FeedRequest> requests, DownloadLimits limits,
                             ReadyNotice ready)
    : worker_(std::make_unique<Worker>(std::move(requests), limits, std::move(ready))) {}

FeedDownloads::~FeedDownloads() = default;

int FeedDownloads::size() const {
    return worker_->size();
}

bool FeedDownloads::wait(int index, std::chrono::milliseconds timeout) {
    return worker_->wait(index, timeout);
}

FeedResult FeedDownloads::take(int index) {
    return worker_->take(index);
}

// Uses a one-element list with limits {1, 1}. take(0) blocks until the result is published, and
// the destructor then joins the finished thread.
FeedResult download_feed_once(const FeedRequest& request) {
    FeedDownloads downloads({request}, {1, 1});
    return downloads.take(0);
}

} // namespace newsvane
