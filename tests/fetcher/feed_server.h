/*
 * Serves RSS documents over loopback HTTP so fetcher tests can change what a feed returns between
 * runs. rss_document builds the XML that a test publishes with set. The route registered in the
 * constructor answers each request from the shared map and counts it, which requests reports
 * afterwards. The handler and the test's calls share both maps, so every access takes mutex_.
 */
#pragma once

#include "support/http_server.h"

#include <QString>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A loopback server of RSS feeds that a test can change between runs:
// /feed/<name> answers the feed set under that name (404 when none).
namespace newsvane::test {

// Both texts are HTML-escaped by rss_document, so they can hold & or < freely.
struct FeedEntry {
    QString title;
    QString description;
};

// An RSS 2.0 document with the given channel title and items.
inline std::string rss_document(const QString& title, const std::vector<FeedEntry>& entries) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rss version=\"2.0\"><channel><title>%1</title>"
                                 "<link>http://127.0.0.1/</link><description>d</description>\n")
                      .arg(title.toHtmlEscaped());
    // n numbers the item links /1, /2, and so on, so items with the same title still differ by
    // link. Every item gets the same pubDate.
    int n = 0;
    for (const FeedEntry& entry : entries) {
        xml += QStringLiteral("<item><title>%1</title><link>http://127.0.0.1/%2</link>"
                              "<description>%3</description>"
                              "<pubDate>Tue, 15 Dec 2026 08:00:00 GMT</pubDate></item>\n")
                   .arg(entry.title.toHtmlEscaped())
                   .arg(++n)
                   .arg(entry.description.toHtmlEscaped());
    }
    xml += QStringLiteral("</channel></rss>\n");
    return xml.toStdString();
}

class FeedServer {
  public:
    FeedServer() {
        // The route is registered before start() is called. \w+ restricts feed names to letters,
        // digits and underscores, so any other name never reaches this handler.
        server_.raw().Get(R"(/feed/(\w+))",
                          [this](const httplib::Request& req, httplib::Response& res) {
                              std::lock_guard lock(mutex_);
                              const std::string name = req.matches[1];
                              // Requests are counted before the lookup, so 404 answers count too;
                              // a test relies on this when it expects two requests for a feed that
                              // was missing at first.
                              ++requests_[name];
                              const auto found = feeds_.find(name);
                              if (found == feeds_.end()) {
                                  res.status = 404;
                                  return;
                              }
                              // The stored pair is (content type, body), and set_content takes the
                              // body first.
                              res.set_content(found->second.second, found->second.first);
                          });
        server_.start();
    }

    // Replaces any earlier document under the same name. The content type defaults to text/xml.
    void set(const std::string& name, std::string body, std::string type = "text/xml") {
        std::lock_guard lock(mutex_);
        feeds_[name] = {std::move(type), std::move(body)};
    }
    // The name answers 404 from now on.
    void remove(const std::string& name) {
        std::lock_guard lock(mutex_);
        feeds_.erase(name);
    }

    // Returns 0 for a name that has never been requested.
    int requests(const std::string& name) const {
        std::lock_guard lock(mutex_);
        const auto found = requests_.find(name);
        return found == requests_.end() ? 0 : found->second;
    }
    QString url(const std::string& name) const {
        return server_.url(QStringLiteral("/feed/") + QString::fromStdString(name));
    }

  private:
    HttpServer server_;
    // mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    // Maps a feed name to its content type and body.
    std::map<std::string, std::pair<std::string, std::string>> feeds_;
    std::map<std::string, int> requests_;
};

} // namespace newsvane::test
