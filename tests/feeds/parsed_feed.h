/*
 * Helpers that run parse_feed_file on a path or on a feeds fixture and bundle the returned family,
 * the channel and the items into one value the tests can check.
 */
#pragma once

#include "feeds/feed_reader.h"
#include "support/temp_home.h"

#include <QFile>

// What parse_feed_file reads from one file.
struct ParsedFeed {
    FeedFamily family = FeedFamily::none;
    TChannel channel;
    QList<TItem> items;
};

inline ParsedFeed parse_path(const QString& path) {
    ParsedFeed feed;
    reset_channel(feed.channel);
    feed.family = parse_feed_file(path, feed.items, feed.channel);
    return feed;
}

// A feed from tests/fixtures/feeds.
inline ParsedFeed parse_fixture(const QString& name) {
    return parse_path(newsvane::test::fixture_path(QStringLiteral("feeds/") + name));
}
