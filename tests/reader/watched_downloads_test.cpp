#include "fetcher/loopback_feeds.h"
#include "support/temp_home.h"

#include "reader/watched_downloads.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QList>

#include <algorithm>

namespace newsvane::test {
namespace {

FeedRequest request(const QString& address) {
    FeedRequest request;
    request.address = address;
    return request;
}

// The signals of results that came before take() waits are used up by then;
// take() still returns at once for them, in any order.
TEST(WatchedDownloads, ResultsReadyBeforeTheWaitAreTaken) {
    TempHome home;
    LoopbackFeeds feeds("127.0.0.1");
    WatchedDownloads downloads({request(feeds.url(0)), request(feeds.url(1))}, {2, 2});
    QList<int> announced;
    QEventLoop both_ready;
    QObject::connect(&downloads, &WatchedDownloads::ready, &both_ready, [&](int index) {
        announced.append(index);
        if (announced.size() == 2)
            both_ready.quit();
    });
    both_ready.exec();
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (QList<int>{0, 1}));

    EXPECT_EQ(downloads.take(1).outcome, FeedOutcome::downloaded);
    EXPECT_EQ(downloads.take(0).outcome, FeedOutcome::downloaded);
}

} // namespace
} // namespace newsvane::test
