#pragma once

#include "support/http_server.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// An HttpServer on 127.0.0.1 that also serves HTML pages set by the test under
// /page/<name>, and the same pages under /held/<name> with one request held
// back until the test releases it; feeds come from /fixtures/feeds/.
namespace newsvane::test {

class PageServer {
  public:
    PageServer() {
        server_.raw().Get(R"(/page/(.+))",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              std::lock_guard lock(mutex_);
                              const auto page = pages_.find(req.matches[1].str());
                              if (page == pages_.end()) {
                                  res.status = 404;
                                  return;
                              }
                              res.set_content(page->second, "text/html; charset=utf-8");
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
    // Whether the held request has come in and waits for release().
    bool holding() const {
        std::lock_guard lock(mutex_);
        return holding_;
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
        if (++held_page_requests_ == held_number_) {
            holding_ = true;
            if (arrived_) {
                lock.unlock();
                arrived_();
                lock.lock();
            }
            release_.wait(lock, [this] { return released_; });
            holding_ = false;
        }
        const auto page = pages_.find(name);
        if (page == pages_.end()) {
            res.status = 404;
            return;
        }
        res.set_content(page->second, "text/html; charset=utf-8");
    }

    mutable std::mutex mutex_;
    std::condition_variable release_;
    std::map<std::string, std::string> pages_;
    int held_number_ = 0;
    int held_page_requests_ = 0;
    bool holding_ = false;
    bool released_ = false;
    std::function<void()> arrived_;
    HttpServer server_;
};

} // namespace newsvane::test
