#pragma once

#include "feed_server.h"

#include <httplib.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Feed servers on loopback addresses of their own (127.0.0.1 to 127.0.0.50
// all reach this machine), which count how many requests they answer at the
// same moment, so a test can see the per-host and the overall limit.
namespace newsvane::test {

// Requests in flight, now and at most, over any number of servers.
class Concurrency {
  public:
    void enter() {
        std::lock_guard lock(mutex_);
        max_ = std::max(max_, ++current_);
    }
    void leave() {
        std::lock_guard lock(mutex_);
        --current_;
    }
    int max() const {
        std::lock_guard lock(mutex_);
        return max_;
    }

  private:
    mutable std::mutex mutex_;
    int current_ = 0;
    int max_ = 0;
};

// /feed/<n> answers the RSS document of feed n with the ETag "n-<version>"
// and a Last-Modified date; a request whose If-None-Match names that ETag
// gets 304. Answers wait delay(n) first.
class LoopbackFeeds {
  public:
    using Delay = std::function<std::chrono::milliseconds(int feed)>;

    LoopbackFeeds(const std::string& host, Concurrency* overall = nullptr, Delay delay = {})
        : host_(host), overall_(overall), delay_(std::move(delay)) {
        // One request per connection, so stopping never waits for idle sockets.
        server_.set_keep_alive_max_count(1);
        server_.Get(R"(/feed/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            answer(std::stoi(req.matches[1]), req, res);
        });
        port_ = server_.bind_to_any_port(host_);
        // Connections wait in the backlog until the listener runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackFeeds() {
        server_.stop();
        thread_.join();
    }

    QString url(int feed) const {
        return QStringLiteral("http://%1:%2/feed/%3")
            .arg(QString::fromStdString(host_))
            .arg(port_)
            .arg(feed);
    }
    // A new version of every feed: another ETag and one more item.
    void next_version() {
        std::lock_guard lock(mutex_);
        ++version_;
    }
    void send_validators(bool send) {
        std::lock_guard lock(mutex_);
        validators_ = send;
    }
    int max_concurrent() const { return concurrency_.max(); }
    int requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    int not_modified() const {
        std::lock_guard lock(mutex_);
        return not_modified_;
    }
    // The If-None-Match and If-Modified-Since of the last request of feed n.
    std::pair<std::string, std::string> conditions(int feed) const {
        std::lock_guard lock(mutex_);
        const auto found = conditions_.find(feed);
        return found == conditions_.end() ? std::pair<std::string, std::string>() : found->second;
    }

    static std::string etag(int feed, int version) {
        return "\"" + std::to_string(feed) + "-" + std::to_string(version) + "\"";
    }
    static constexpr const char* kLastModified = "Tue, 15 Dec 2026 08:00:00 GMT";

  private:
    void answer(int feed, const httplib::Request& req, httplib::Response& res) {
        concurrency_.enter();
        if (overall_)
            overall_->enter();
        if (delay_)
            std::this_thread::sleep_for(delay_(feed));
        std::lock_guard lock(mutex_);
        ++requests_;
        conditions_[feed] = {req.get_header_value("If-None-Match"),
                             req.get_header_value("If-Modified-Since")};
        const std::string tag = etag(feed, version_);
        if (validators_ && req.get_header_value("If-None-Match") == tag) {
            ++not_modified_;
            res.status = 304;
        } else {
            if (validators_) {
                res.set_header("ETag", tag);
                res.set_header("Last-Modified", kLastModified);
            }
            res.set_content(document(feed), "application/rss+xml");
        }
        if (overall_)
            overall_->leave();
        concurrency_.leave();
    }

    std::string document(int feed) const {
        std::vector<FeedEntry> entries;
        for (int i = 0; i < 3 + version_; ++i)
            entries.push_back(
                {QStringLiteral("%1 %2 %3").arg(QString::fromStdString(host_)).arg(feed).arg(i),
                 QStringLiteral("opis %1").arg(i)});
        return rss_document(QStringLiteral("Kanał %1").arg(feed), entries);
    }

    const std::string host_;
    Concurrency* overall_;
    Delay delay_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    Concurrency concurrency_;
    mutable std::mutex mutex_;
    int version_ = 0;
    bool validators_ = true;
    int requests_ = 0;
    int not_modified_ = 0;
    std::map<int, std::pair<std::string, std::string>> conditions_;
};

} // namespace newsvane::test
