/*
 * Runs a cpp-httplib server on a free loopback port in a background thread, so tests can fetch
 * fixture files, follow redirect chains, pass basic authentication, wait on slow answers and
 * receive chosen status codes. start() registers the standard routes, binds, launches the
 * listening thread and blocks until the server runs. stop(), which the destructor also calls,
 * stops the server and joins the thread. A pre-routing hook on the server's threads records each
 * request's headers and raises a count under a mutex, and last_headers() and request_count() read
 * both from the test thread.
 */
#include "support/http_server.h"

#include "support/temp_home.h"

#include <QFile>

#include <chrono>

namespace newsvane::test {

namespace {

std::string content_type_for(const std::string& path) {
    auto ends = [&](const char* ext) { return path.ends_with(ext); };
    if (ends(".xml") || ends(".rss") || ends(".atom") || ends(".rdf"))
        return "text/xml";
    if (ends(".html") || ends(".htm"))
        return "text/html";
    return "application/octet-stream";
}

bool serve_fixture(const std::string& relative, httplib::Response& res) {
    // Any path containing ".." is refused, and the routes turn that into a 404, so a request
    // cannot name a file outside the fixtures folder.
    if (relative.find("..") != std::string::npos)
        return false;
    QFile f(fixture_path(QString::fromStdString(relative)));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray body = f.readAll();
    res.set_content(body.toStdString(), content_type_for(relative));
    return true;
}

bool authorised(const httplib::Request& req) {
    // The expected header for the built-in credentials is "Basic " followed by the Base64 of
    // "user:password"; any other value fails, and so does a missing header.
    const QByteArray pair = QByteArray(HttpServer::kAuthUser) + ':' + HttpServer::kAuthPassword;
    const std::string expected = "Basic " + pair.toBase64().toStdString();
    return req.get_header_value("Authorization") == expected;
}

} // namespace

HttpServer::HttpServer() {
    // One request per connection, so stop() never waits for idle keep-alive sockets.
    server_.set_keep_alive_max_count(1);
    // Counted before the route answers: the logger runs only after the answer
    // is sent, when the client may already have read the count.
    server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(mutex_);
        // Replaced on every request, so only the latest request's headers remain.
        last_headers_ = req.headers;
        ++requests_;
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

HttpServer::~HttpServer() {
    stop();
}

void HttpServer::add_standard_routes() {
    server_.Get(R"(/fixtures/(.+))", [](const httplib::Request& req, httplib::Response& res) {
        if (!serve_fixture(req.matches[1], res))
            res.status = 404;
    });
    // Each step redirects to n-1 until 0 answers "arrived": /redirect/3 takes three redirects,
    // through 2 and 1.
    server_.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        const int n = std::stoi(req.matches[1]);
        if (n <= 0)
            res.set_content("arrived", "text/plain");
        else
            res.set_redirect("/redirect/" + std::to_string(n - 1));
    });
    server_.Get(R"(/auth/(.+))", [](const httplib::Request& req, httplib::Response& res) {
        if (!authorised(req)) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"newsvane\"");
        } else if (!serve_fixture(req.matches[1], res)) {
            res.status = 404;
        }
    });
    server_.Get(R"(/slow/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(req.matches[1])));
        res.set_content("slow", "text/plain");
    });
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_content("status", "text/plain");
    });
}

void HttpServer::start() {
    add_standard_routes();
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpServer::stop() {
    // Returns at once when the server was never started or has already stopped, so the destructor
    // may call it after an explicit stop().
    if (!thread_.joinable())
        return;
    server_.stop();
    thread_.join();
}

QString HttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

std::multimap<std::string, std::string> HttpServer::last_headers() const {
    std::lock_guard lock(mutex_);
    return {last_headers_.begin(), last_headers_.end()};
}

int HttpServer::request_count() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

} // namespace newsvane::test
