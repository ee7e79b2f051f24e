// Feeds that would stall or flood the staged newsvanereader: a feed that never
// ends, a compressed answer that unpacks to far more than the size limit, and
// a feed of a million items. Each is cut at its limit; the channels around it
// are stored.
#include "reliability_fixture.h"

#include "feeds/download.h"
#include "feeds/feed_document.h"
#include "integration/settings_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <atomic>
#include <sys/resource.h>
#include <thread>
#include <zlib.h>

using namespace newsvane;
using namespace newsvane::test;

namespace {

// size bytes of blanks, gzip-compressed (a few hundred kilobytes).
std::string gzip_of_blanks(size_t size) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::string chunk(1 << 20, ' ');
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    for (size_t done = 0; done < size;) {
        const size_t part = std::min(chunk.size(), size - done);
        done += part;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        stream.avail_in = uInt(part);
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

// /endless sends the start of a feed, then one byte every half second until
// the client goes; /bomb sends a gzip answer that unpacks to 128 MiB.
class HostileServer {
  public:
    HostileServer() : bomb_(gzip_of_blanks(128u << 20)) {
        server_.raw().Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "text/xml", [this, sent = false](size_t, httplib::DataSink& sink) mutable {
                    if (!sent) {
                        const std::string head = numbered_feed(QStringLiteral("Bez końca"), 2);
                        sent = sink.write(head.data(), head.size());
                        return sent;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    return !stopping_ && sink.write(" ", 1);
                });
        });
        server_.raw().Get("/bomb", [this](const httplib::Request&, httplib::Response& res) {
            ++bomb_requests;
            res.set_header("Content-Encoding", "gzip");
            res.set_content(bomb_, "text/xml");
        });
        server_.start();
    }
    ~HostileServer() { stopping_ = true; }
    QString url(const char* path) const { return server_.url(QString::fromLatin1(path)); }

    std::atomic<int> bomb_requests{0};

  private:
    const std::string bomb_;
    std::atomic<bool> stopping_{false};
    HttpServer server_;
};

// Watches the files of a folder while a program runs: the largest size seen.
class FolderWatch {
  public:
    explicit FolderWatch(const QString& folder)
        : thread_([this, folder] {
              while (!done_) {
                  QDirIterator files(folder, QDir::Files | QDir::Hidden);
                  while (files.hasNext())
                      largest_ = std::max<qint64>(largest_, QFileInfo(files.next()).size());
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~FolderWatch() { stop(); }
    qint64 stop() {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        return largest_;
    }

  private:
    std::atomic<bool> done_{false};
    std::atomic<qint64> largest_{0};
    std::thread thread_;
};

// The work files left in tmp/ (the installation's own files are not).
QStringList work_files(const QString& tmp) {
    return QDir(tmp).entryList({QStringLiteral("*tmp2*")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TransferLimits : public ReliabilityTest {
  protected:
    void set_address(int tree_id, const QString& address) {
        exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
             {address, tree_id});
    }
};
NEWSVANE_BOTH_ENGINES(TransferLimits);

// The overall limit of the settings (its smallest value) ends the endless
// transfer like a network error; the channels listed after it do not wait
// for it longer than that and are stored.
TEST_P(TransferLimits, NeverEndingFeedFailsAtItsLimitWhileTheChannelsAfterItAreStored) {
    HostileServer hostile;
    ASSERT_TRUE(write_setting(QStringLiteral("ustawienia"), QStringLiteral("czaspobierania"),
                              QString::number(kMinimumTransferSeconds)));
    feeds_.set("after", numbered_feed(QStringLiteral("Po nim"), 3));
    open(QueryModuleRole::reader);
    const int endless = add_channel({5001, "endless", 7200});
    const int after = add_channel({5002, "after", 7200});
    set_address(5001, hostile.url("/endless"));
    const QDateTime before = tree_row(5001).kanal_uakt_last;
    close();

    const QDateTime start = QDateTime::currentDateTime();
    const ProgramRun run = run_fetcher();
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    open(QueryModuleRole::reader);
    EXPECT_EQ(items_of(endless), 0);
    EXPECT_TRUE(still_due(5001, before));
    expect_complete(after, QStringLiteral("Po nim"), 3);
    EXPECT_TRUE(updated_since(5002, start));
    EXPECT_TRUE(work_files(home_.file(QStringLiteral("tmp"))).isEmpty());
}

// The real size limit: the decoded body stops at 64 MiB, the file goes, there
// is no second attempt, and the other channels are stored.
TEST_P(TransferLimits, GzipBombIsRefusedWithNothingStoredAndItsFileRemoved) {
    HostileServer hostile;
    feeds_.set("before", numbered_feed(QStringLiteral("Przed"), 2));
    feeds_.set("after", numbered_feed(QStringLiteral("Po"), 2));
    open(QueryModuleRole::reader);
    const int before_bomb = add_channel({5001, "before", 7200});
    const int bomb = add_channel({5002, "bomb", 7200});
    const int after = add_channel({5003, "after", 7200});
    set_address(5002, hostile.url("/bomb"));
    const QDateTime bomb_before = tree_row(5002).kanal_uakt_last;
    close();

    FolderWatch watch(home_.file(QStringLiteral("tmp")));
    const ProgramRun run = run_fetcher();
    const qint64 largest = watch.stop();
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    EXPECT_LE(largest, kDocumentSizeLimit);
    EXPECT_EQ(hostile.bomb_requests, 1);
    EXPECT_TRUE(work_files(home_.file(QStringLiteral("tmp"))).isEmpty());
    open(QueryModuleRole::reader);
    EXPECT_EQ(items_of(bomb), 0);
    EXPECT_TRUE(still_due(5002, bomb_before));
    expect_complete(before_bomb, QStringLiteral("Przed"), 2);
    expect_complete(after, QStringLiteral("Po"), 2);
}

// GCC names an AddressSanitizer build with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

class MillionItems : public ReliabilityTest {};
INSTANTIATE_TEST_SUITE_P(Engines, MillionItems, ::testing::Values(Engine::sqlite), engine_name);

// A feed of a million tiny items: the first ten thousand are stored, and the
// fetcher's peak memory (its maximum resident size once it has ended) stays
// under 400 MB.
TEST_P(MillionItems, OnlyTheFirstItemsAreReadWithinTheMemoryBound) {
    std::string feed = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>M</title>"
                       "<link>http://127.0.0.1/</link><description>d</description>\n";
    for (int i = 1; i <= 1000000; ++i)
        feed += "<item><title>t" + std::to_string(i) + "</title></item>\n";
    feed += "</channel></rss>\n";
    // A type the test server does not compress: packing 35 MB for each request
    // would take the server longer than the transfer limit.
    feeds_.set("million", std::move(feed), "application/rss+xml");
    open(QueryModuleRole::reader);
    const int million = add_channel({5001, "million", 7200});
    close();

    const ProgramRun run = run_fetcher();
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    RecordProperty("fetcher_peak_kilobytes", std::to_string(usage.ru_maxrss));
    // A sanitizer's shadow memory and quarantine add to the peak: the bound is
    // the product's, so it is checked in builds without one.
    if (!kAddressSanitizer) {
        EXPECT_LT(usage.ru_maxrss, 400 * 1000) << "peak resident kilobytes";
    }
    open(QueryModuleRole::reader);
    EXPECT_EQ(items_of(million), max_feed_items);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_title IN (?, ?)"),
                    {QStringLiteral("t1"), QString::number(max_feed_items).prepend(u't')}),
              2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_title=?"),
                    {QString::number(max_feed_items + 1).prepend(u't')}),
              0);
}
