/*
 * Drives the HTTP download layer against local servers: bodies, request headers, compression,
 * status and size failures, time limits, redirects, credentials, proxy settings, abort, local-file
 * rules and work-file names. The Download fixture gives each test a temporary home and an httplib
 * server. Its counting routes record requests under a mutex, and its helpers write sys.ini proxy
 * sections and read back tmp/test.xml. Paths not registered in SetUp, such as /status/,
 * /redirect/, /slow/, /auth/ and /fixtures/, are served by HttpServer itself. SilentServer and
 * ScopedEnv cover a server that never answers and environment variables changed for one scope.
 */
#include "feeds/download.h"
#include "integration/folders.h"
#include "integration/secrets.h"
#include "support/http_server.h"
#include "support/services.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <arpa/inet.h>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace newsvane;
using newsvane::test::HttpServer;
using newsvane::test::TempHome;

namespace {

// Every download in these tests writes tmp/test.xml, and body() reads that same name back.
const QString kFile = QStringLiteral("test.xml");

// An installation folder and a server with the routes the download tests need.
class Download : public ::testing::Test {
  protected:
    // Routes must be registered before start(); each test gets a fresh server with served at zero.
    void SetUp() override {
        // Routes that count their requests and keep their headers before
        // answering, so both are settled when the download returns.
        auto counted = [this](const char* fixture, const char* picky_fixture = nullptr) {
            // When picky_fixture is set it goes only to requests whose User-Agent equals
            // kBrowserUserAgent; every other client gets fixture.
            return [this, fixture, picky_fixture](const httplib::Request& req,
                                                  httplib::Response& res) {
                // Handlers run on server threads, so served and headers are only touched under the
                // mutex, which served_count() and header() also take.
                std::lock_guard lock(mutex);
                ++served;
                // Only the last request's headers survive, so after a retry header() reports the
                // final attempt.
                headers = req.headers;
                const bool browser = req.get_header_value("User-Agent") == kBrowserUserAgent;
                const char* name = browser && picky_fixture ? picky_fixture : fixture;
                // Every counted route answers as text/html, whatever the fixture holds.
                res.set_content(newsvane::test::fixture(name).toStdString(), "text/html");
            };
        };
        server.raw().Get("/feed", counted("download/feed.xml"));
        server.raw().Get("/page", counted("download/page.html"));
        // An HTML login page for the plain client, the feed for a browser.
        server.raw().Get("/picky", counted("download/page.html", "download/feed.xml"));
        // Counted so a test can prove that no second attempt follows a 404.
        server.raw().Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++served;
            res.status = 404;
        });
        server.raw().Get("/deflate", [](const httplib::Request&, httplib::Response& res) {
            // HTTP "deflate" is the zlib stream, which qCompress gives after its length prefix.
            const QByteArray packed = qCompress(newsvane::test::fixture("download/feed.xml"));
            res.set_header("Content-Encoding", "deflate");
            res.set_content(packed.mid(4).toStdString(), "text/xml");
        });
        // 4 MiB of blanks as a deflate stream of a few kilobytes.
        server.raw().Get("/bomb", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++served;
            // 4 << 20 is 4,194,304 bytes, so a limit of 1 << 20 (1,048,576) is crossed about a
            // quarter of the way through unpacking.
            const QByteArray packed = qCompress(QByteArray(4 << 20, ' '), 9);
            res.set_header("Content-Encoding", "deflate");
            res.set_content(packed.mid(4).toStdString(), "text/html");
        });
        // The start of a page, then a byte every 200 ms while the client stays.
        server.raw().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            // The provider is called again after each write, so the body grows by one byte every
            // 200 ms until a write fails.
            res.set_chunked_content_provider("text/html", [](size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return sink.write("<", 1);
            });
        });
        server.raw().Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            // Sends the client to a file: URL, to check that a redirect cannot reach the local
            // disk.
            res.set_redirect("file:///etc/hostname");
        });
        server.raw().Get("/empty-password",
                         [](const httplib::Request& req, httplib::Response& res) {
                             // Only the user nvuser with an empty password is accepted; any other
                             // header, or none, gets 401.
                             if (req.get_header_value("Authorization") ==
                                 "Basic " + QByteArray("nvuser:").toBase64().toStdString())
                                 res.set_content("ok", "text/plain");
                             else
                                 res.status = 401;
                         });
        server.start();
    }

    // Rewrites sys.ini whole with one [proxy] section. arg(use) fills %1, arg(port) fills %2, and
    // the three-string arg fills %3 to %5 at once. basic defaults to "0", so credentials are only
    // enabled when a caller passes "1".
    void set_proxy(const QString& use, int port, const QString& basic = "0",
                   const QString& user = {}, const QString& password = {}) {
        home.write("sys.ini", QStringLiteral("[proxy]\nproxyuzyc=%1\nproxyserver=127.0.0.1\n"
                                             "proxyport=%2\nbasicauthentication=%3\n"
                                             "proxyusername=%4\nproxypassword=%5\n")
                                  .arg(use)
                                  .arg(port)
                                  .arg(basic, user, password)
                                  .toUtf8());
    }

    bool get(const QString& path, const DownloadOptions& options = {}) {
        return download_to_tmp(server.url(path), kFile, options);
    }

    QByteArray body() const { return home.read("tmp/" + kFile); }

    int served_count() {
        std::lock_guard lock(mutex);
        return served;
    }
    // Returns an empty string when the header was absent, so a missing header and an empty one
    // compare alike.
    std::string header(const std::string& name) {
        std::lock_guard lock(mutex);
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }

    TempHome home;
    HttpServer server;
    std::mutex mutex;
    // Counted only by the routes built with counted(), plus /missing and /bomb.
    int served = 0;
    // httplib::Headers is a multimap, so find returns one value for a repeated name.
    httplib::Headers headers;
};

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    // Keeps the old value and whether the variable existed, because a variable that was set but
    // empty must be restored as set, not removed.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)) {
        had_ = qEnvironmentVariableIsSet(name);
        qputenv(name, value);
    }
    // Restores the earlier value, or unsets the variable if it was absent before.
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object, as string literals do.
    const char* name_;
    QByteArray old_;
    bool had_ = false;
};

// A server on 127.0.0.1 that takes one request and gives no answer while its
// client stays. Should the client still be there after a minute, it answers
// "late", so a download nothing ends fails the test rather than hanging it.
class SilentServer {
  public:
    // The zeroed address has port 0, so the kernel picks a free port, which getsockname then reads
    // back.
    SilentServer() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // Short-circuit order means getsockname is only reached on a socket that is bound and
        // listening.
        const bool listening =
            bind(listener_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            listen(listener_, 1) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        EXPECT_TRUE(listening);
        port_ = ntohs(address.sin_port);
        // The futures are taken before the thread starts, so serve() may set the promises at any
        // moment.
        arrived_ = request_.get_future();
        left_ = client_left_.get_future();
        thread_ = std::thread([this] { serve(); });
    }
    // Joining waits for serve(), which ends after its poll of at most one minute, so the listener
    // is closed only once nothing uses it.
    ~SilentServer() {
        thread_.join();
        close(listener_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    // The path is never looked at; any request on this port gets the same silence.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(port_); }
    // Waits until the request's headers are in.
    void wait_for_request() { arrived_.wait(); }
    // Waits until the client has gone or got the late answer; true when it
    // went with no answer.
    bool client_left_unanswered() { return left_.get(); }

  private:
    // Reads only up to the blank line that ends the headers, then announces the request and
    // watches the socket.
    void serve() {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::string request;
        char buffer[4096];
        // A failed accept skips reading, but both promises are still set, so waiters are released.
        while (client >= 0 && request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, size_t(n));
        }
        request_.set_value();
        // The client sends nothing more: a readable socket is one it has closed.
        pollfd watch{client, POLLIN, 0};
        // A positive poll followed by recv returning 0 or less means the peer closed or reset the
        // connection. A poll timeout, or bytes received, counts as the client still being there.
        const bool left = poll(&watch, 1, 60000) > 0 && recv(client, buffer, sizeof buffer, 0) <= 0;
        if (!left) {
            const std::string late =
                "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nlate";
            // MSG_NOSIGNAL keeps a peer that closed in the meantime from raising SIGPIPE in the
            // test process.
            send(client, late.data(), late.size(), MSG_NOSIGNAL);
        }
        // Set after the late answer is sent, so client_left_unanswered() returns false only once
        // the client was answered.
        client_left_.set_value(left);
        if (client >= 0)
            close(client);
    }

    int listener_ = -1;
    int port_ = 0;
    std::promise<void> request_;
    std::future<void> arrived_;
    std::promise<bool> client_left_;
    std::future<bool> left_;
    std::thread thread_;
};

} // namespace

// The body must arrive byte for byte, with the fixed User-Agent and Accept values; Accept-Encoding
// only needs to be present.
TEST_F(Download, WritesTheBodyAndSendsTheClientHeaders) {
    ASSERT_TRUE(get("/feed"));
    EXPECT_EQ(body(), newsvane::test::fixture("download/feed.xml"));
    EXPECT_EQ(header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(header("Accept"), "text/html, */*");
    EXPECT_NE(header("Accept-Encoding"), "");
}

// /deflate sends a zlib body with Content-Encoding deflate; the stored file must hold the unpacked
// fixture.
TEST_F(Download, CompressedAnswerIsStoredPlain) {
    ASSERT_TRUE(get("/deflate"));
    EXPECT_EQ(body(), newsvane::test::fixture("download/feed.xml"));
}

TEST_F(Download, ErrorStatusFailsAndLeavesTheEmptyFile) {
    // Stale content, so the test can show that a failed download empties the file.
    home.write("tmp/" + kFile, "old content");
    // After each status the file must still exist; after the loop it holds neither the old text
    // nor any error body.
    for (int status : {404, 500, 403}) {
        EXPECT_FALSE(get(QStringLiteral("/status/%1").arg(status))) << status;
        EXPECT_TRUE(QFile::exists(home.file("tmp/" + kFile)));
    }
    EXPECT_EQ(body(), "") << "an error body is not kept";
}

// The size limit counts the body as it is unpacked: the download stops at the
// limit, leaves no file and is not tried a second time.
TEST_F(Download, BodyPastTheSizeLimitFailsAndLeavesNoFile) {
    DownloadOptions options;
    options.max_bytes = 1 << 20;
    // Uses download_feed rather than get() to also show that a size failure makes no second
    // attempt: served stays at 1.
    EXPECT_FALSE(download_feed(server.url("/bomb"), kFile, options));
    EXPECT_FALSE(QFileInfo::exists(home.file("tmp/" + kFile)));
    EXPECT_EQ(served_count(), 1);
    // A body of exactly 4 << 20 bytes passes, so a body equal to max_bytes is allowed.
    options.max_bytes = 4 << 20;
    EXPECT_TRUE(get("/bomb", options));
    EXPECT_EQ(body().size(), 4 << 20);
    EXPECT_EQ(DownloadOptions().max_bytes, kDocumentSizeLimit);
}

// A transfer that never ends fails at its overall limit, although bytes keep
// coming faster than the low-speed limit.
TEST_F(Download, OverallTimeLimitEndsATransferThatNeverEnds) {
    DownloadOptions options;
    // 1.5 s against one byte every 200 ms: bytes keep arriving, so only total_timeout can end the
    // transfer.
    options.total_timeout = std::chrono::milliseconds(1500);
    EXPECT_FALSE(get("/endless", options));
}

// Each failure says why, in the words shown to the user.
TEST_F(Download, FailureSaysWhy) {
    // Starting and then stopping a server leaves a port where nothing listens, for the
    // refused-connection case.
    HttpServer closed;
    closed.start();
    const QString refused = closed.url("/feed");
    closed.stop();
    DownloadOptions quick;
    quick.read_timeout = std::chrono::milliseconds(1000);
    DownloadOptions small;
    small.max_bytes = 1 << 20;
    struct Case {
        QString address;
        DownloadOptions options;
        DownloadProblem problem;
        int status;
        QString text;
    };
    // The first case shows that success gives problem none, status 0 and empty text; a status is
    // only reported with http_error.
    const Case cases[] = {
        {server.url("/feed"), {}, DownloadProblem::none, 0, ""},
        {server.url("/missing"),
         {},
         DownloadProblem::http_error,
         404,
         "Serwer odpowiedział błędem HTTP 404."},
        {server.url("/status/500"),
         {},
         DownloadProblem::http_error,
         500,
         "Serwer odpowiedział błędem HTTP 500."},
        {refused, {}, DownloadProblem::unreachable, 0, "Nie można połączyć się z serwerem."},
        {"htp:/zly adres", {}, DownloadProblem::bad_address, 0, "Adres jest nieprawidłowy."},
        {server.url("/slow/3000"), quick, DownloadProblem::timed_out, 0,
         "Serwer nie odpowiedział w wyznaczonym czasie."},
        {server.url("/bomb"), small, DownloadProblem::too_large, 0,
         "Pobrany dokument jest za duży."},
    };
    for (const Case& c : cases) {
        // why starts as not_a_feed, so each case proves the call overwrites it, with none on
        // success.
        DownloadFailure why{DownloadProblem::not_a_feed, 0, {}};
        const bool downloaded = download_to_tmp(c.address, kFile, c.options, &why);
        // The return value and failed() must agree in every case.
        EXPECT_EQ(downloaded, !why.failed()) << c.address.toStdString();
        EXPECT_EQ(why.problem, c.problem) << c.address.toStdString();
        EXPECT_EQ(why.http_status, c.status) << c.address.toStdString();
        EXPECT_EQ(failure_text(why), c.text) << c.address.toStdString();
    }
}

TEST(TransferTimeLimit, SettingWithItsDefaultAndMinimum) {
    // Missing, empty, non-numeric, 4 and negative values all fall back to 60 seconds, while 5 is
    // kept, so 5 is the smallest value accepted.
    const std::pair<const char*, int> cases[] = {
        {nullptr, 60}, {"", 60}, {"abc", 60}, {"4", 60}, {"-10", 60}, {"5", 5}, {"120", 120},
    };
    for (const auto& [value, seconds] : cases) {
        // A fresh home per case, so the nullptr case really has no sys.ini.
        TempHome home;
        if (value != nullptr)
            home.write("sys.ini", QByteArray("[ustawienia]\nczaspobierania=") + value + "\n");
        EXPECT_EQ(transfer_time_limit_setting(), std::chrono::seconds(seconds))
            << (value ? value : "(missing)");
    }
}

TEST_F(Download, RedirectLimits) {
    struct Case {
        int steps;
        int limit;
        bool ok;
    };
    // Each limit allows exactly that many redirects and fails one past it: 60 steps with
    // kRedirectLimit and 100 with kManualUpdateRedirectLimit.
    for (const Case c : {Case{60, kRedirectLimit, true}, Case{61, kRedirectLimit, false},
                         Case{100, kManualUpdateRedirectLimit, true},
                         Case{101, kManualUpdateRedirectLimit, false}}) {
        DownloadOptions options;
        options.max_redirects = c.limit;
        EXPECT_EQ(get(QStringLiteral("/redirect/%1").arg(c.steps), options), c.ok)
            << c.steps << " steps, limit " << c.limit;
    }
    EXPECT_EQ(body(), "") << "the failed last case leaves an empty file";
}

TEST_F(Download, SiteBasicCredentials) {
    const QString feed = QStringLiteral("/auth/download/feed.xml");
    // Both missing credentials and a wrong password must fail before the right pair succeeds.
    EXPECT_FALSE(get(feed));
    DownloadOptions options;
    options.user = HttpServer::kAuthUser;
    options.password = QStringLiteral("wrong");
    EXPECT_FALSE(get(feed, options));
    options.password = HttpServer::kAuthPassword;
    EXPECT_TRUE(get(feed, options));
    EXPECT_EQ(body(), newsvane::test::fixture("download/feed.xml"));

    // A user name with an empty password still sends credentials.
    options.password.clear();
    EXPECT_TRUE(get("/empty-password", options));
    options.user.clear();
    EXPECT_FALSE(get("/empty-password", options)) << "no user name, no credentials";
}

TEST_F(Download, ThroughTheOpenProxyOnlyWhenSwitchedOn) {
    const int proxy_port = newsvane::test::open_proxy().port;
    // proxyuzyc "1" turns the proxy on; the request must still reach the server and bring back the
    // feed.
    set_proxy("1", proxy_port);
    EXPECT_TRUE(get("/fixtures/download/feed.xml"));
    EXPECT_EQ(body(), newsvane::test::fixture("download/feed.xml"));

    // A proxy that does not answer proves the request goes through it ...
    set_proxy("1", 1);
    EXPECT_FALSE(get("/fixtures/download/feed.xml"));
    // ... and with proxyuzyc other than 1 the proxy keys are ignored.
    for (const char* off : {"0", "2"}) {
        set_proxy(off, 1);
        EXPECT_TRUE(get("/fixtures/download/feed.xml")) << off;
    }
}

TEST_F(Download, ProxyCredentials) {
    const auto proxy = newsvane::test::auth_proxy();
    struct Case {
        const char* basic;
        QString user;
        QString password;
        bool ok;
    };
    // In the second case the password is stored through protect() and must still work. With basic
    // "0" the right pair is never sent, so the proxy refuses.
    const QList<Case> cases{
        {"1", proxy.user, proxy.password, true},
        {"1", proxy.user, protect(proxy.password), true}, // stored protected
        {"1", proxy.user, QStringLiteral("wrong"), false},
        {"0", proxy.user, proxy.password, false}, // credentials not sent
    };
    for (const Case& c : cases) {
        // The proxy is on in every case; only basicauthentication and the credentials vary.
        set_proxy("1", proxy.port, c.basic, c.user, c.password);
        EXPECT_EQ(get("/fixtures/download/feed.xml"), c.ok)
            << c.basic << " " << c.password.toStdString();
    }
}

TEST_F(Download, NonNumericSettingsMakeEveryDownloadFail) {
    // basicauthentication must be numeric even while the proxy is off; "tak" fails the download.
    home.write("sys.ini", "[proxy]\nproxyuzyc=0\nbasicauthentication=tak\n");
    EXPECT_FALSE(get("/fixtures/download/feed.xml")) << "checked even without a proxy";
    home.write("sys.ini", "[proxy]\nproxyuzyc=1\nproxyserver=127.0.0.1\nproxyport=x\n");
    EXPECT_FALSE(get("/fixtures/download/feed.xml"));
    // A non-numeric proxyuzyc makes read_proxy_settings() return no value at all.
    home.write("sys.ini", "[proxy]\nproxyuzyc=nie\n");
    EXPECT_FALSE(read_proxy_settings());
    EXPECT_FALSE(get("/fixtures/download/feed.xml"));

    DownloadOptions direct;
    // ProxyChoice::direct reads no settings, so the broken sys.ini no longer matters.
    direct.proxy = ProxyChoice::direct;
    EXPECT_TRUE(get("/fixtures/download/feed.xml", direct)) << "direct reads no settings";
}

TEST_F(Download, ProxySettingsDefaultsAndProtectedPassword) {
    // With no sys.ini the defaults are basic "0", proxy off and an empty server.
    std::optional<TProxy> proxy = read_proxy_settings();
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->basicauthentication, "0");
    EXPECT_EQ(proxy->proxyuzyc, 0);
    EXPECT_EQ(proxy->proxyserver, "");

    // The password is written protected and must be read back in plain form; the port stays the
    // text "3128".
    set_proxy("1", 3128, "1", "jan", protect("tajne hasło"));
    proxy = read_proxy_settings();
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->proxypassword, "tajne hasło");
    EXPECT_EQ(proxy->proxyport, "3128");
    EXPECT_EQ(proxy->proxyusername, "jan");
    EXPECT_EQ(proxy->proxyuzyc, 1);
}

TEST_F(Download, ReadAndConnectFailuresEndTheDownload) {
    DownloadOptions options;
    // /slow/0 answers at once and passes; /slow/3000 outlasts the 1000 ms read limit and fails.
    options.read_timeout = std::chrono::milliseconds(1000);
    EXPECT_TRUE(get("/slow/0", options));
    EXPECT_FALSE(get("/slow/3000", options));

    HttpServer closed;
    closed.start();
    const QString gone = closed.url("/fixtures/download/feed.xml");
    closed.stop();
    // The stopped server's port refuses the connection, which must also end the download with
    // these options.
    EXPECT_FALSE(download_to_tmp(gone, kFile, options));
}

TEST_F(Download, AbortFlagEndsADownloadTheServerNeverAnswers) {
    SilentServer silent;
    auto abort = std::make_shared<std::atomic_bool>(false);
    DownloadOptions options;
    options.read_timeout = std::chrono::hours(1); // only the flag can end this transfer
    options.abort = abort;
    // Runs on its own thread because the call blocks until it sees the flag. The captures by
    // reference hold because download.get() below waits for the call before silent and options go
    // away.
    std::future<bool> download = std::async(std::launch::async, [&silent, &options] {
        return download_to_tmp(silent.url(), kFile, options);
    });
    // The flag is set only after the request has arrived, so the abort hits a transfer that is
    // waiting for an answer.
    silent.wait_for_request();
    *abort = true;
    EXPECT_FALSE(download.get());
    // True only if the client closed the socket within the minute without getting the late answer.
    EXPECT_TRUE(silent.client_left_unanswered());
    // The aborted download must leave an empty file, not the silent server's late reply.
    EXPECT_TRUE(body().isEmpty());
}

TEST_F(Download, OnlyWebAddressesAndAllowedLocalFiles) {
    const QString local =
        QStringLiteral("file://") + newsvane::test::fixture_path("download/feed.xml");
    // A local file is refused with default options and accepted only with allow_file.
    EXPECT_FALSE(download_to_tmp(local, kFile));
    DownloadOptions catalog;
    catalog.allow_file = true;
    EXPECT_TRUE(download_to_tmp(local, kFile, catalog));
    EXPECT_EQ(body(), newsvane::test::fixture("download/feed.xml"));

    EXPECT_FALSE(get("/to-file", catalog)) << "a redirect never leads to a local file";
    // ftp is refused even with allow_file set.
    EXPECT_FALSE(download_to_tmp(QStringLiteral("ftp://127.0.0.1/feed.xml"), kFile, catalog));
}

TEST_F(Download, TrimsOnlyWhenAsked) {
    // Two spaces before the address and one after; with trim_address set the download must still
    // succeed.
    const QString padded = QStringLiteral("  ") + server.url("/fixtures/download/feed.xml") + " ";
    DownloadOptions trimmed;
    trimmed.trim_address = true;
    EXPECT_TRUE(download_to_tmp(padded, kFile, trimmed));
}

TEST_F(Download, NewFileNeverFollowsALinkLeftInItsPlace) {
    // The link left in tmp points at this file, and its content must survive the download.
    QFile outside(home.file("outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("keep me");
    outside.close();
    QDir().mkpath(home.file("tmp"));
    ASSERT_TRUE(QFile::link(home.file("outside.txt"), home.file("tmp/" + kFile)));

    ASSERT_TRUE(get("/fixtures/download/feed.xml"));
    EXPECT_EQ(home.read("outside.txt"), "keep me");
    // The link is replaced by a regular file rather than written through.
    EXPECT_FALSE(QFileInfo(home.file("tmp/" + kFile)).isSymLink());
    EXPECT_EQ(body(), newsvane::test::fixture("download/feed.xml"));
}

TEST_F(Download, WorkFileNamesAreClaimedOncePerRun) {
    QSet<QString> names;
    // One to seven digits followed by tmp2.xml; chopping those 8 characters leaves a number that
    // must stay below 7000000.
    const QRegularExpression pattern(QStringLiteral("^\\d{1,7}tmp2\\.xml$"));
    for (int i = 0; i < 50; ++i) {
        const QString name = reserve_work_file(kFetcherFileSuffix);
        EXPECT_TRUE(pattern.match(name).hasMatch()) << name.toStdString();
        EXPECT_LT(name.chopped(8).toInt(), 7000000);
        // A name counts as claimed once its file exists in tmp, right after the call.
        EXPECT_TRUE(QFile::exists(home.file("tmp/" + name)));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 50) << "a claimed name is never handed out again";
    // A different suffix constant gives names ending in tmp3.xml.
    EXPECT_TRUE(reserve_work_file(kMetadataFileSuffix).endsWith("tmp3.xml"));
}

TEST_F(Download, FeedIsNotFetchedTwice) {
    // A feed on the first try means no second attempt, so served stays at 1.
    ASSERT_TRUE(download_feed(server.url("/feed"), kFile));
    EXPECT_EQ(served_count(), 1);
}

TEST_F(Download, NotFoundHasNoSecondAttempt) {
    EXPECT_FALSE(download_feed(server.url("/missing"), kFile));
    EXPECT_EQ(served_count(), 1);
}

TEST_F(Download, HtmlPageWithStatus200GetsTheSecondAttemptAsABrowser) {
    // /picky gives the HTML page to the plain client and the feed to kBrowserUserAgent. Two
    // requests are therefore needed, and the last one carries the browser's User-Agent.
    ASSERT_TRUE(download_feed(server.url("/picky"), kFile));
    EXPECT_EQ(served_count(), 2);
    EXPECT_EQ(header("User-Agent"), kBrowserUserAgent);
    EXPECT_EQ(body(), newsvane::test::fixture("download/feed.xml"));
}

TEST_F(Download, SecondAttemptUsesTheEnvironmentsProxyAndKeepsTheFileWhenItFails) {
    // sys.ini says direct; the environment names a proxy that does not answer.
    ScopedEnv proxy("http_proxy", "http://127.0.0.1:1");
    // no_proxy is set empty for the scope, so no earlier value can exempt the local server from
    // the dead proxy.
    ScopedEnv no_proxy("no_proxy", "");
    // The retry goes to the dead proxy and fails, so the first HTML answer is kept and the server
    // sees only one request.
    ASSERT_TRUE(download_feed(server.url("/page"), kFile)) << "the first result stands";
    EXPECT_EQ(served_count(), 1) << "the second attempt went to the proxy";
    EXPECT_EQ(body(), newsvane::test::fixture("download/page.html"));
    // Only test.xml is left in tmp: the failed retry leaves no work file behind.
    EXPECT_EQ(QDir(home.file("tmp")).entryList(QDir::Files), QStringList{kFile});
}

TEST_F(Download, SecondAttemptThroughTheEnvironmentsProxy) {
    const int proxy_port = newsvane::test::open_proxy().port;
    ScopedEnv proxy("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(proxy_port));
    ScopedEnv no_proxy("no_proxy", "");
    // sys.ini turns its own proxy off; the retry through the environment's proxy must reach the
    // server and bring back the feed.
    home.write("sys.ini", "[proxy]\nproxyuzyc=0\n");
    ASSERT_TRUE(download_feed(server.url("/picky"), kFile));
    EXPECT_EQ(body(), newsvane::test::fixture("download/feed.xml"));
}
