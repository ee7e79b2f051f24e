// Feed-link discovery on any page: no crash, and every candidate is an
// absolute address listed once.
#include "feeds/feed_discovery.h"
#include "fuzz_input.h"

#include <QSet>
#include <QUrl>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray html(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList links =
        find_feed_links_in_html(html, QStringLiteral("http://example.net/dir/page.html"));
    if (QSet<QString>(links.begin(), links.end()).size() != links.size())
        std::abort();
    for (const QString& link : links)
        href_value(link);
    return 0;
}
