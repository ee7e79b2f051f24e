/*
 * Tests how parse_feed_file reads a feed file into a family, a channel and an item list, and how
 * is_feed_file decides on its own whether a path holds a feed. Each test names fixtures under the
 * feeds folder through feeds_fixture and checks the returned family together with the filled
 * fields, so both functions are tried on the same inputs. The cases cover unreadable input, the
 * shapes that count as a feed, single-byte Polish encodings, entities, damaged documents, entity
 * expansion and the file size limit.
 */
#include "feeds/feed_document.h"
#include "parsed_feed.h"

#include <QFile>

#include <gtest/gtest.h>

using newsvane::test::fixture_path;
using newsvane::test::TempHome;

namespace {

// Builds the fixture_path of feeds/NAME, so every test in this file reads from one folder.
QString feeds_fixture(const char* name) {
    return fixture_path(QStringLiteral("feeds/") + name);
}

} // namespace

TEST(FeedLoading, UnreadableFilesGiveNothingAndAreNoFeeds) {
    for (const char* name : {"missing.xml", "empty.xml", "not_xml.txt", "not_a_feed.xml"}) {
        QList<TItem> items;
        TChannel channel;
        // The title is set after the reset so that the check below can prove a failed parse writes
        // nothing into the channel, not even a reset.
        reset_channel(channel);
        channel.chnl_title = "untouched";
        EXPECT_EQ(parse_feed_file(feeds_fixture(name), items, channel), FeedFamily::none) << name;
        EXPECT_EQ(channel.chnl_title, "untouched") << name;
        EXPECT_TRUE(items.isEmpty()) << name;
        EXPECT_FALSE(is_feed_file(feeds_fixture(name))) << name;
    }
    // An empty path must also give none and count as no feed; this channel is left unreset on
    // purpose.
    QList<TItem> items;
    TChannel channel;
    EXPECT_EQ(parse_feed_file(QString(), items, channel), FeedFamily::none);
    EXPECT_FALSE(is_feed_file(QString()));
}

TEST(FeedLoading, IsFeedFileWantsAChannelOrATitle) {
    // Feed detection is separate from parsing: rdf_prefixed.xml and rdf_no_channel.xml are read as
    // RDF by parse_feed_file in the RDF reader tests, yet is_feed_file must reject both here.
    const struct {
        const char* name;
        bool feed;
    } cases[] = {
        {"rss2_full.xml", true},      {"rdf.xml", true},
        {"rdf_prefixed.xml", false},  {"rdf_no_channel.xml", false},
        {"atom.xml", true},           {"atom_prefixed.xml", true},
        {"atom_no_title.xml", false}, {"rss_no_channel.xml", false},
        {"html_entities.xml", true},  {"polish_windows1250.xml", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_feed_file(feeds_fixture(c.name)), c.feed) << c.name;
}

TEST(FeedLoading, PolishLettersSurviveEverySingleByteEncoding) {
    const QString polish = QString::fromUtf8("Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ");
    // Every fixture must give the same Unicode channel title, item title and description,
    // including the one whose declaration names a different encoding and the one with no
    // declaration.
    for (const char* name : {"polish_windows1250.xml", "polish_iso88592.xml",
                             "polish_1250_declared_utf8.xml", "polish_1250_undeclared.xml"}) {
        const ParsedFeed feed = parse_fixture(name);
        EXPECT_EQ(feed.channel.chnl_title, QString::fromUtf8("Kanał ") + polish) << name;
        ASSERT_EQ(feed.items.size(), 1) << name;
        EXPECT_EQ(feed.items[0].item_title, polish) << name;
        EXPECT_EQ(feed.items[0].item_description, QString::fromUtf8("Opis: łódź")) << name;
    }
}

TEST(FeedLoading, HtmlEntitiesAndBareAmpersandsAreRead) {
    const ParsedFeed feed = parse_fixture("html_entities.xml");
    ASSERT_EQ(feed.family, FeedFamily::rss);
    // The title must carry U+00A0 between the words, the character a named no-break-space entity
    // decodes to, rather than an ordinary space.
    EXPECT_EQ(feed.channel.chnl_title, QString("Tom & Jerry") + QChar(0xA0) + "news");
    ASSERT_EQ(feed.items.size(), 4);
    EXPECT_EQ(feed.items[0].item_title, QString::fromUtf8("One… two"));
    EXPECT_EQ(feed.items[0].item_description, QString::fromUtf8("A © B"));
    EXPECT_EQ(feed.items[1].item_title, "Fish & chips");
    // The query string keeps its ampersand as one plain character between the two parameters.
    EXPECT_EQ(feed.items[1].item_link, "http://example.com/?a=1&b=2");
    EXPECT_EQ(feed.items[2].item_title, "Third");
    EXPECT_EQ(feed.items[3].item_title, "Keep &nbsp; & raw"); // CDATA stays as written
}

TEST(FeedLoading, BrokenDocumentsAreReadAsFarAsTheyGo) {
    const ParsedFeed cut = parse_fixture("truncated.xml");
    EXPECT_EQ(cut.channel.chnl_title, "Cut");
    // ASSERT_GE leaves open how much of a cut-off item survives; only the channel title and the
    // first whole item are pinned down.
    ASSERT_GE(cut.items.size(), 1);
    EXPECT_EQ(cut.items[0].item_title, "Whole");

    const ParsedFeed bad = parse_fixture("bad_bytes_1250.xml");
    EXPECT_EQ(bad.channel.chnl_title, "Bad bytes");
    ASSERT_EQ(bad.items.size(), 3);
    EXPECT_EQ(bad.items[0].item_title, QString::fromUtf8("Before łódź"));
    // Only the start of the broken title is fixed, since what the bad bytes turn into is not
    // specified; the items on both sides must come through whole.
    EXPECT_TRUE(bad.items[1].item_title.startsWith("Broken "));
    EXPECT_EQ(bad.items[2].item_title, "After");
}

TEST(FeedLoading, NoExternalEntitiesNoNetworkAndBoundedExpansion) {
    const ParsedFeed feed = parse_fixture("external_entity.xml");
    ASSERT_EQ(feed.family, FeedFamily::rss);
    EXPECT_EQ(feed.channel.chnl_title, "Witaj [] []");
    ASSERT_EQ(feed.items.size(), 1);
    EXPECT_EQ(feed.items[0].item_title, "Item Witaj");

    // An exponential entity is stopped by libxml2's limits instead of filling memory.
    const ParsedFeed bomb = parse_fixture("entity_bomb.xml");
    // Only an upper bound on the title length is checked, so any way of stopping the expansion
    // passes.
    EXPECT_LT(bomb.channel.chnl_title.size(), 1000000);
}

TEST(FeedLoading, FilesAbove64MiBAreRefused) {
    TempHome home;
    const QByteArray head = "<rss><channel><title>Big</title></channel></rss>";
    home.write("big.xml", head);
    QFile file(home.file("big.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // resize pads the file past max_feed_file_size after a valid feed head, so the refusal can
    // only come from the size; shrinking the same file back to the head must make it a feed again.
    ASSERT_TRUE(file.resize(max_feed_file_size + 1));
    file.close();
    EXPECT_FALSE(is_feed_file(home.file("big.xml")));

    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(head.size()));
    file.close();
    EXPECT_TRUE(is_feed_file(home.file("big.xml")));
}
