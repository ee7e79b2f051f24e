#include "feeds/feed_reader.h"

QString feed_family_name(FeedFamily family) {
    switch (family) {
    case FeedFamily::rss:
        return QStringLiteral("rss");
    case FeedFamily::rdf:
        return QStringLiteral("rdf");
    case FeedFamily::atom:
        return QStringLiteral("atom");
    case FeedFamily::none:
        break;
    }
    return QStringLiteral("none");
}

FeedFamily parse_feed_file(const QString& path, QList<TItem>& items, TChannel& channel) {
    Q_UNUSED(path);
    Q_UNUSED(items);
    Q_UNUSED(channel);
    return FeedFamily::none;
}

bool is_feed_file(const QString& path) {
    Q_UNUSED(path);
    return false;
}

std::optional<QString> element_text(const xmlNode* element, MixedContent mixed) {
    Q_UNUSED(mixed);
    if (element == nullptr || element->children == nullptr)
        return std::nullopt;
    xmlChar* content = xmlNodeGetContent(element);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content));
    xmlFree(content);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
