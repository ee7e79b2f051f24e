// The fetcher's work files against another program's start-up clean-up.
#include "fetch_fixture.h"

#include "fetcher/fetch_cycle.h"
#include "storage/channel_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <future>

using namespace newsvane;
using namespace newsvane::test;

namespace {

// /first answers only once the test lets it; /second answers its feed with an
// ETag, and 304 to a request that sends it back.
class OrderedServer {
  public:
    OrderedServer() : feed_(rss_document(QStringLiteral("Drugi"), {{QStringLiteral("B1"), {}}})) {
        server_.raw().Get("/first", [this](const httplib::Request&, httplib::Response& res) {
            release_.wait();
            res.set_content(rss_document(QStringLiteral("Pierwszy"), {}), "text/xml");
        });
        server_.raw().Get("/second", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            if (++second_requests_ > 1 && req.has_header("If-None-Match")) {
                res.status = 304;
                return;
            }
            res.set_header("ETag", "\"v1\"");
            res.set_content(feed_, "text/xml");
        });
        server_.start();
    }
    ~OrderedServer() { release(); }

    void release() {
        std::call_once(released_, [this] { let_go_.set_value(); });
    }
    int second_requests() const {
        std::lock_guard lock(mutex_);
        return second_requests_;
    }
    QString url(const char* path) const { return server_.url(QString::fromLatin1(path)); }
    qint64 second_size() const { return qint64(feed_.size()); }

  private:
    const std::string feed_;
    std::promise<void> let_go_;
    std::shared_future<void> release_{let_go_.get_future().share()};
    std::once_flag released_;
    mutable std::mutex mutex_;
    int second_requests_ = 0;
    HttpServer server_;
};

// The path of a downloaded "<n>tmp2.xml" of that size, once there is one.
QString wait_for_download(const QString& tmp, qint64 size) {
    for (int i = 0; i < 1000; ++i) {
        const QFileInfoList files = QDir(tmp).entryInfoList({QStringLiteral("*tmp2.xml")});
        for (const QFileInfo& file : files)
            if (file.size() == size)
                return file.filePath();
        QThread::msleep(10);
    }
    return {};
}

} // namespace

class WorkFiles : public FetcherTest {};
NEWSVANE_BOTH_ENGINES(WorkFiles);

// A downloaded feed removed before it is parsed (the clean-up of an older
// program that ignores the lock) yields no items, and its answer's validators
// are not kept: the next pass downloads the feed whole and stores its items.
TEST_P(WorkFiles, FeedRemovedBeforeParsingKeepsNoValidators) {
    OrderedServer server;
    open(QueryModuleRole::reader);
    add_channel({5001, "a_first", 7200});
    const int second = add_channel({5002, "b_second", 7200});
    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
         {server.url("/first"), 5001});
    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
         {server.url("/second"), 5002});
    const QString link = server.url("/second");
    QueryModule& db = open_fetcher();

    // The second channel's file is ready while the first one still waits.
    auto remover = std::async(std::launch::async, [&] {
        const QString file =
            wait_for_download(home_.file(QStringLiteral("tmp")), server.second_size());
        QThread::msleep(300); // its feed test done
        const bool removed = !file.isEmpty() && QFile::remove(file);
        server.release();
        return removed;
    });
    fetch_cycle(db);
    ASSERT_TRUE(remover.get());
    EXPECT_EQ(items_of(second), 0);
    EXPECT_TRUE(load_validators(db, second, link).empty());

    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_uakt_last=? WHERE kanal_id=?"),
         {QDateTime::currentDateTime().addDays(-1), 5002});
    fetch_cycle(db);
    EXPECT_EQ(items_of(second), 1);
    EXPECT_EQ(load_validators(db, second, link).etag, QStringLiteral("\"v1\""));
}
