/*
 * Checks how the feed parser reads Atom, using fixture documents and small documents written to a
 * temporary home. Each test compares the filled channel and item records against expected values.
 * Most checks cover which link, text or date wins when a feed or entry offers several.
 */
#include "parsed_feed.h"

#include <gtest/gtest.h>

using newsvane::test::TempHome;

TEST(AtomReader, ReadsFeedAndEntries) {
    const ParsedFeed feed = parse_fixture("atom.xml");
    // ASSERT stops the test here, because the field checks below only make sense for a document
    // read as Atom.
    ASSERT_EQ(feed.family, FeedFamily::atom);
    EXPECT_EQ(feed.channel.chnl_title, "Atom feed");
    EXPECT_EQ(feed.channel.chnl_description, "About atoms");
    EXPECT_EQ(feed.channel.chnl_link, "http://example.net/"); // alternate after self
    EXPECT_EQ(feed.channel.chnl_pubdate, "2005-07-31T12:29:29Z");
    EXPECT_EQ(feed.channel.chnl_image_url, "http://example.net/icon.png");

    // ASSERT because the indexing below needs exactly these three entries.
    ASSERT_EQ(feed.items.size(), 3);
    const TItem& one = feed.items[0];
    EXPECT_EQ(one.item_title, "Entry one");
    EXPECT_EQ(one.item_link, "http://example.net/1"); // alternate, not the later enclosure
    EXPECT_EQ(one.item_pubdate, "2005-07-31T12:29:29Z");
    EXPECT_EQ(one.item_description, "<p>Long one</p>"); // content wins over summary
    EXPECT_EQ(one.item_author, "Jan Kowalski (jan@example.net)");
    EXPECT_EQ(one.item_guid, "urn:uuid:1");
    // The id is expected as the guid, but not flagged as a permalink.
    EXPECT_FALSE(one.item_guidispermalink);

    // xhtml title as text; summary and published stand in; no alternate: last href wins.
    const TItem& two = feed.items[1];
    EXPECT_EQ(two.item_title, "Entry two");
    EXPECT_EQ(two.item_description, "Only a summary");
    EXPECT_EQ(two.item_pubdate, "2005-08-01T08:00:00+02:00");
    EXPECT_EQ(two.item_link, "http://example.net/2/replies");

    // A link without rel counts as alternate; xhtml content arrives as markup, without the
    // div that wraps it.
    const TItem& three = feed.items[2];
    EXPECT_EQ(three.item_link, "http://example.net/3");
    EXPECT_EQ(three.item_description, "<p>Rich <em>content</em></p>");
    // The third entry has no date of its own, so the date must stay empty.
    EXPECT_TRUE(three.item_pubdate.isEmpty());
}

TEST(AtomReader, FeedLinkPrefersAlternateWhateverTheOrder) {
    const struct {
        QByteArray links;
        QString expected;
    } cases[] = {
        {R"(<link rel="alternate" href="A"/><link rel="self" href="S"/>)", "A"},
        {R"(<link rel="self" href="S"/><link rel="alternate" href="A"/>)", "A"},
        {R"(<link rel="SELF" href="S"/><link rel="hub" href="H"/>)", "S"},
        {R"(<link href="P"/>)", "P"},
        {R"(<link rel="alternate"/><link rel="enclosure" href="E"/>)", "kept"},
    };
    // One home serves every case; each pass overwrites f.xml, so cases never see each other's
    // documents.
    TempHome home;
    // The cases cover both orders of alternate and self, a capitalised rel that still counts as
    // self ahead of a hub link, a link with no rel, and an alternate without href.
    for (const auto& c : cases) {
        home.write("f.xml", "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>t</title>" +
                                c.links + "</feed>");
        QList<TItem> items;
        TChannel channel;
        reset_channel(channel);
        // Seeding chnl_link lets the last case show that an alternate with no href leaves the
        // existing value in place rather than clearing it.
        channel.chnl_link = "kept";
        parse_feed_file(home.file("f.xml"), items, channel);
        EXPECT_EQ(channel.chnl_link, c.expected) << c.links.toStdString();
    }
    // A feed whose only link is self still gets that link.
    EXPECT_EQ(parse_fixture("atom_self_only.xml").channel.chnl_link, "http://example.net/only");
}

TEST(AtomReader, RecognisesAPrefixedAtomDocument) {
    // The fixture writes Atom elements with a namespace prefix; family, title, links and date must
    // all still be found.
    const ParsedFeed feed = parse_fixture("atom_prefixed.xml");
    ASSERT_EQ(feed.family, FeedFamily::atom);
    EXPECT_EQ(feed.channel.chnl_title, "Prefixed Atom");
    EXPECT_EQ(feed.channel.chnl_link, "http://example.net/p");
    ASSERT_EQ(feed.items.size(), 1);
    EXPECT_EQ(feed.items[0].item_title, "Prefixed entry");
    EXPECT_EQ(feed.items[0].item_link, "http://example.net/p/1");
    EXPECT_EQ(feed.items[0].item_pubdate, "2010-05-06T07:08:09Z");
}
