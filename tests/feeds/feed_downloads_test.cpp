/*
 * Tests the batch layer for feed downloads: conditional requests with ETag and Last-Modified, the
 * validators kept after a second attempt, concurrency limits overall and per host, removal of
 * untaken work files, and the per-result notice. The fixture gives a temporary home; each result
 * names a work file under tmp that body() reads. LoopbackFeeds serves numbered feeds on loopback
 * addresses and reports requests, conditions and concurrency. FeedDownloads starts transfers for a
 * list of requests and hands results back through take() and wait().
 */
#include "feeds/feed_downloads.h"
#include "fetcher/loopback_feeds.h"
#include "integration/settings_file.h"
#include "support/http_server.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace newsvane;
using namespace newsvane::test;
using namespace std::chrono_literals;

namespace {

class FeedDownloadsTest : public ::testing::Test {
  protected:
    // A result carries only a file name under tmp, not a full path.
    QByteArray body(const FeedResult& result) const {
        return home.read(QStringLiteral("tmp/") + result.file_name);
    }
    QStringList work_files() const {
        return QDir(home.file(QStringLiteral("tmp"))).entryList(QDir::Files);
    }
    // Validators default to empty, so a request built without them is unconditional.
    static FeedRequest request(const QString& address, const HttpValidators& validators = {}) {
        FeedRequest request;
        request.address = address;
        request.validators = validators;
        return request;
    }

    TempHome home;
};

TEST_F(FeedDownloadsTest, ValidatorsAreSentBackAndA304IsNotModified) {
    LoopbackFeeds feeds("127.0.0.1");
    const FeedResult first = download_feed_once(request(feeds.url(1)));
    ASSERT_EQ(first.outcome, FeedOutcome::downloaded);
    EXPECT_TRUE(body(first).contains("Kanał 1"));
    EXPECT_TRUE(first.file_name.endsWith(QStringLiteral("tmp2.xml"))) << "a work file of its own";
    const HttpValidators expected{QString::fromStdString(LoopbackFeeds::etag(1, 0)),
                                  QString::fromLatin1(LoopbackFeeds::kLastModified)};
    EXPECT_EQ(first.validators, expected);
    // Both conditions are empty on the first request: nothing conditional was sent.
    EXPECT_EQ(feeds.conditions(1), std::make_pair(std::string(), std::string()));

    // Sending back the stored validators lets the server answer 304 without a body.
    const FeedResult unchanged = download_feed_once(request(feeds.url(1), first.validators));
    EXPECT_EQ(unchanged.outcome, FeedOutcome::not_modified);
    EXPECT_EQ(feeds.conditions(1),
              std::make_pair(LoopbackFeeds::etag(1, 0), std::string(LoopbackFeeds::kLastModified)));
    EXPECT_EQ(feeds.requests(), 2) << "a 304 makes no second attempt";

    // After next_version the old ETag no longer matches, so the same validators bring a full
    // download with the etag of version 1.
    feeds.next_version();
    const FeedResult changed = download_feed_once(request(feeds.url(1), first.validators));
    ASSERT_EQ(changed.outcome, FeedOutcome::downloaded);
    EXPECT_EQ(changed.validators.etag, QString::fromStdString(LoopbackFeeds::etag(1, 1)));

    feeds.send_validators(false);
    const FeedResult bare = download_feed_once(request(feeds.url(1), changed.validators));
    EXPECT_EQ(bare.outcome, FeedOutcome::downloaded);
    EXPECT_TRUE(bare.validators.empty()) << "an answer without validators clears them";
}

// A first answer that is no feed must never leave its validators behind: an
// unchanged page would then answer 304 and the second attempt never run again.
TEST_F(FeedDownloadsTest, FirstAnswerWithoutAFeedKeepsOnlyTheSecondAttemptsValidators) {
    HttpServer server;
    const std::string page = fixture(QStringLiteral("download/page.html")).toStdString();
    const std::string feed = fixture(QStringLiteral("download/feed.xml")).toStdString();
    auto browser = [](const httplib::Request& req) {
        return req.get_header_value("User-Agent") == kBrowserUserAgent;
    };
    // Plain clients get the page with ETag "page"; the browser agent gets the feed with ETag
    // "feed".
    server.raw().Get("/picky", [&](const httplib::Request& req, httplib::Response& res) {
        res.set_header("ETag", browser(req) ? "\"feed\"" : "\"page\"");
        res.set_content(browser(req) ? feed : page, "text/html");
    });
    // The browser agent gets a 500 here, so the second attempt fails and the first answer must be
    // kept without its ETag.
    server.raw().Get("/page", [&](const httplib::Request& req, httplib::Response& res) {
        if (browser(req)) {
            res.status = 500;
            return;
        }
        res.set_header("ETag", "\"page\"");
        res.set_content(page, "text/html");
    });
    server.start();

    const FeedResult picky = download_feed_once(request(server.url(QStringLiteral("/picky"))));
    EXPECT_EQ(picky.outcome, FeedOutcome::downloaded);
    EXPECT_EQ(body(picky), QByteArray::fromStdString(feed));
    EXPECT_EQ(picky.validators.etag, QStringLiteral("\"feed\""));

    const FeedResult page_only = download_feed_once(request(server.url(QStringLiteral("/page"))));
    EXPECT_EQ(page_only.outcome, FeedOutcome::downloaded) << "the first answer stands";
    EXPECT_EQ(body(page_only), QByteArray::fromStdString(page));
    EXPECT_TRUE(page_only.validators.empty());
    // Four requests in all: a plain first attempt and a browser second attempt for each of the two
    // addresses.
    EXPECT_EQ(server.request_count(), 4);
}

TEST_F(FeedDownloadsTest, LimitsHoldAndResultsMatchTheirRequests) {
    struct Case {
        DownloadLimits limits;
        int overall_at_most;
        int per_host_at_most;
    };
    // Twelve feeds, four on each of three hosts. With {8, 1} at most 3 run at once, one per host;
    // with {1, 2} everything is capped at 1.
    const Case cases[] = {{{6, 2}, 6, 2}, {{1, 2}, 1, 1}, {{8, 1}, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "transfers " << c.limits.transfers << ", per host " << c.limits.per_host);
        Concurrency overall;
        // Each answer takes 150 ms, so transfers overlap long enough for the counters to see the
        // peak.
        const auto delay = [](int) { return 150ms; };
        std::vector<std::unique_ptr<LoopbackFeeds>> hosts;
        for (const char* host : {"127.0.0.1", "127.0.0.2", "127.0.0.3"})
            hosts.push_back(std::make_unique<LoopbackFeeds>(host, &overall, delay));
        std::vector<FeedRequest> requests;
        for (int feed = 0; feed < 12; ++feed)
            requests.push_back(request(hosts[size_t(feed / 4)]->url(feed)));

        FeedDownloads downloads(requests, c.limits);
        for (int feed = 0; feed < 12; ++feed) {
            // Taking in request order must give each request its own result; the channel title
            // carrying the feed number proves it.
            const FeedResult result = downloads.take(feed);
            EXPECT_EQ(result.outcome, FeedOutcome::downloaded);
            EXPECT_TRUE(
                body(result).contains(QStringLiteral("<title>Kanał %1</title>").arg(feed).toUtf8()))
                << feed;
            // Removing each taken file lets the final check show that nothing else was left
            // behind.
            QFile::remove(home.file(QStringLiteral("tmp/") + result.file_name));
        }
        EXPECT_LE(overall.max(), c.overall_at_most);
        for (const auto& host : hosts)
            EXPECT_LE(host->max_concurrent(), c.per_host_at_most);
        // With a single transfer allowed nothing can overlap, so the side-by-side check only
        // applies above 1.
        if (c.overall_at_most > 1) {
            EXPECT_GT(overall.max(), 1) << "downloads run side by side";
        }
    }
    EXPECT_TRUE(work_files().isEmpty());
}

TEST_F(FeedDownloadsTest, WorkFilesNotTakenAreRemoved) {
    // Feed 0 answers at once and the others after 300 ms, so the first take returns while the rest
    // are still running.
    LoopbackFeeds feeds("127.0.0.1", nullptr, [](int feed) { return feed == 0 ? 0ms : 300ms; });
    {
        FeedDownloads downloads({request(feeds.url(0)), request(feeds.url(1)),
                                 request(feeds.url(2)), request(feeds.url(3))},
                                {2, 2});
        const FeedResult first = downloads.take(0);
        EXPECT_TRUE(work_files().contains(first.file_name));
        // Result 1 becomes ready but is never taken, so its file must go when the downloads end.
        ASSERT_TRUE(downloads.wait(1, 5s));
        // Request 2 or 3 may still be running when the downloads end.
    }
    // Leaving the block destroys the downloads, which must delete the files of results 1 to 3,
    // whether finished or still running.
    EXPECT_EQ(work_files().size(), 1) << "only the file that was taken stays";
}

// The notice comes from the downloads' thread once per request, failures
// included, and only once the result can be taken without waiting.
TEST_F(FeedDownloadsTest, EveryResultIsAnnouncedOnceWhenReady) {
    LoopbackFeeds feeds("127.0.0.1");
    HttpServer closed;
    closed.start();
    const QString refused = closed.url(QStringLiteral("/feed"));
    closed.stop();
    std::mutex mutex;
    std::condition_variable announced;
    std::vector<int> notices;
    std::set<std::thread::id> notice_threads;
    {
        // Request 2 points at a port where nothing listens, so its notice follows a failure.
        FeedDownloads downloads(
            {request(feeds.url(0)), request(feeds.url(1)), request(refused), request(feeds.url(2))},
            {2, 2}, [&](int index) {
                std::lock_guard lock(mutex);
                notices.push_back(index);
                notice_threads.insert(std::this_thread::get_id());
                announced.notify_all();
            });
        std::unique_lock lock(mutex);
        for (size_t next = 0; next < 4; ++next) {
            // Notices arrive in completion order. Each step waits for the next one, then a zero
            // wait checks that its result is already ready.
            announced.wait(lock, [&] { return notices.size() > next; });
            EXPECT_TRUE(downloads.wait(notices[next], 0ms)) << notices[next] << " came too early";
        }
        lock.unlock();
        for (int index = 0; index < 4; ++index)
            EXPECT_EQ(downloads.take(index).outcome,
                      index == 2 ? FeedOutcome::failed : FeedOutcome::downloaded)
                << index;
    }
    std::sort(notices.begin(), notices.end());
    EXPECT_EQ(notices, (std::vector<int>{0, 1, 2, 3}));
    // Every notice came from one single thread, and not the test's own.
    ASSERT_EQ(notice_threads.size(), 1u);
    EXPECT_NE(*notice_threads.begin(), std::this_thread::get_id());
}

TEST(ParallelDownloadsSetting, DefaultsForAnythingButAPositiveNumber) {
    TempHome home;
    EXPECT_EQ(parallel_downloads_setting(), kDefaultParallelDownloads) << "no key";
    // Blank, non-numeric, zero, negative and trailing-junk values fall back to 16. Surrounding
    // spaces are trimmed, so " 3 " reads as 3.
    const std::pair<const char*, int> cases[] = {
        {"1", 1}, {"8", 8}, {" 3 ", 3}, {"", 16}, {"abc", 16}, {"0", 16}, {"-2", 16}, {"2x", 16},
    };
    for (const auto& [text, expected] : cases) {
        // Each case overwrites the same key in the same home.
        write_setting(QStringLiteral("ustawienia"), QStringLiteral("rownoleglepobieranie"),
                      QString::fromLatin1(text));
        EXPECT_EQ(parallel_downloads_setting(), expected) << '"' << text << '"';
    }
}

} // namespace
