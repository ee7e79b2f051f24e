#pragma once

#include "support/http_server.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// An HttpServer on 127.0.0.1 that also serves HTML pages set by the test under
// /page/<name>, and the same pages under /held/<name> with one request held
// back until the test releases it; feeds come from /fixtures/feeds/.
//
// The held request answers 200 at once and then sends a space every 100 ms,
// so no read time-out of the client ever ends it: only the client leaving, or
// release(), does. After a minute of spaces the page follows anyway, so a
// client nothing stops fails its test rather than hanging it.
namespace newsvane::test {

class PageServer {
  public:
    PageServer() {
        server_.raw().Get(R"(/page/(.+))",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              std::lock_guard lock(mutex_);
                              serve_page(req.matches[1].str(), res);
                          });
        server_.raw().Get(R"(/held/(.+))",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              serve_held(req.matches[1].str(), res);
                          });
        server_.start();
    }

    // A held request would keep the server from stopping.
    ~PageServer() { release(); }

    // The request number `which` (from 1) to /held/ pages waits until
    // release(); arrived runs on the server's thread as soon as it comes in.
    void hold_request(int which, std::function<void()> arrived) {
        std::lock_guard lock(mutex_);
        held_number_ = which;
        arrived_ = std::move(arrived);
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        release_.notify_all();
    }
    // Waits until the held request has ended: its client left, or the page
    // was sent. True when the client left before the page.
    bool wait_until_held_request_ends() {
        std::unique_lock lock(mutex_);
        ended_.wait(lock, [this] { return held_ended_; });
        return client_left_;
    }
    int held_page_requests() const {
        std::lock_guard lock(mutex_);
        return held_page_requests_;
    }
    QString held_page(const QString& name) const { return url(QStringLiteral("/held/") + name); }

    // The page's text, with the server's address in place of every {base}.
    void set_page(const std::string& name, std::string text) {
        const std::string base = url(QString()).toStdString();
        for (size_t at = text.find("{base}"); at != std::string::npos; at = text.find("{base}"))
            text.replace(at, 6, base);
        std::lock_guard lock(mutex_);
        pages_[name] = text;
    }

    QString url(const QString& path) const { return server_.url(path); }
    QString page(const QString& name) const { return url(QStringLiteral("/page/") + name); }
    QString feed(const QString& name) const {
        return url(QStringLiteral("/fixtures/feeds/") + name);
    }

  private:
    void serve_held(const std::string& name, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        if (++held_page_requests_ != held_number_) {
            serve_page(name, res);
            return;
        }
        if (arrived_) {
            lock.unlock();
            arrived_();
            lock.lock();
        }
        // A type the server never compresses: each space leaves at once
        // instead of waiting in the compressor.
        res.set_chunked_content_provider(
            "application/octet-stream",
            [this, name, spaces = 0](size_t, httplib::DataSink& sink) mutable {
                return send_held(name, sink, spaces);
            });
    }

    // One step of the held answer: a space while it is held, else the page.
    bool send_held(const std::string& name, httplib::DataSink& sink, int& spaces) {
        constexpr int kSpacesBeforeThePage = 600;
        std::unique_lock lock(mutex_);
        release_.wait_for(lock, std::chrono::milliseconds(100), [this] { return released_; });
        if (!released_ && spaces++ < kSpacesBeforeThePage) {
            lock.unlock();
            if (sink.write(" ", 1))
                return true;
            end_held(true);
            return false;
        }
        const auto page = pages_.find(name);
        const std::string text = page == pages_.end() ? std::string() : page->second;
        lock.unlock();
        const bool sent = sink.write(text.data(), text.size());
        if (sent)
            sink.done();
        end_held(!sent);
        return sent;
    }

    void end_held(bool client_left) {
        std::lock_guard lock(mutex_);
        held_ended_ = true;
        client_left_ = client_left;
        ended_.notify_all();
    }

    // Called with mutex_ held.
    void serve_page(const std::string& name, httplib::Response& res) {
        const auto page = pages_.find(name);
        if (page == pages_.end()) {
            res.status = 404;
            return;
        }
        res.set_content(page->second, "text/html; charset=utf-8");
    }

    mutable std::mutex mutex_;
    std::condition_variable release_;
    std::condition_variable ended_;
    std::map<std::string, std::string> pages_;
    int held_number_ = 0;
    int held_page_requests_ = 0;
    bool released_ = false;
    bool held_ended_ = false;
    bool client_left_ = false;
    std::function<void()> arrived_;
    HttpServer server_;
};

} // namespace newsvane::test
