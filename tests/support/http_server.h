#pragma once

#include <httplib.h>

#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace newsvane::test {

// An HTTP server on 127.0.0.1 inside the test process. Standard routes:
//   /fixtures/<path>       a file of tests/fixtures
//   /redirect/<n>          n redirects, then "arrived" at /redirect/0
//   /auth/<path>           like /fixtures/, behind basic auth (kAuthUser/kAuthPassword)
//   /slow/<ms>             answers "slow" after ms milliseconds
//   /status/<code>         answers with that status
// Further routes go on raw() before start().
class HttpServer {
  public:
    static constexpr const char* kAuthUser = "nvuser";
    static constexpr const char* kAuthPassword = "nvpass";

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    httplib::Server& raw() { return server_; }
    void start();
    void stop();

    int port() const { return port_; }
    QString url(const QString& path) const;
    // Headers of the last request the server answered.
    std::multimap<std::string, std::string> last_headers() const;
    int request_count() const;

  private:
    void add_standard_routes();

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    httplib::Headers last_headers_;
    int requests_ = 0;
};

} // namespace newsvane::test
