#pragma once

#include "support/http_server.h"

#include <QString>

#include <map>
#include <mutex>
#include <string>

// An HttpServer on 127.0.0.1 that also serves HTML pages set by the test under
// /page/<name>; feeds come from /fixtures/feeds/.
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
        server_.start();
    }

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
    std::mutex mutex_;
    std::map<std::string, std::string> pages_;
    HttpServer server_;
};

} // namespace newsvane::test
