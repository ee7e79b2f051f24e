#include "parsed_feed.h"

#include <gtest/gtest.h>

TEST(RdfReader, ReadsChannelAndTopLevelItems) {
    const ParsedFeed feed = parse_fixture("rdf.xml");
    ASSERT_EQ(feed.family, FeedFamily::rdf);
    EXPECT_EQ(feed.channel.chnl_title, "RDF channel");
    EXPECT_EQ(feed.channel.chnl_link, "http://example.org/");
    EXPECT_EQ(feed.channel.chnl_description, "About RDF");
    // Neither the channel's pointer image nor the top-level image fills anything.
    EXPECT_TRUE(feed.channel.chnl_image_url.isEmpty());
    EXPECT_TRUE(feed.channel.chnl_image_title.isEmpty());
    EXPECT_EQ(feed.channel.chnl_pubdate, "2005-07-31T12:00:00Z"); // dc:date stands in

    ASSERT_EQ(feed.items.size(), 2);
    const TItem& one = feed.items[0];
    EXPECT_EQ(one.item_title, "RDF one");
    EXPECT_EQ(one.item_link, "http://example.org/1");
    EXPECT_EQ(one.item_description, "First <b>item</b>");
    // dc:date only, as written; the pubDate beside it is ignored.
    EXPECT_EQ(one.item_pubdate, "2005-07-31T12:29:29+02:00");
    EXPECT_EQ(one.item_author, "Ewa");
    EXPECT_EQ(one.item_category, "Sport"); // dc:subject

    // Dublin Core under another prefix; the item's own author wins over dc:creator.
    const TItem& two = feed.items[1];
    EXPECT_EQ(two.item_pubdate, "2006-01-02T03:04:05Z");
    EXPECT_EQ(two.item_author, "own author");
}

TEST(RdfReader, RecognisesTheRdfNamespaceUnderAnyPrefix) {
    const ParsedFeed feed = parse_fixture("rdf_prefixed.xml");
    ASSERT_EQ(feed.family, FeedFamily::rdf);
    ASSERT_EQ(feed.items.size(), 1);
    EXPECT_EQ(feed.items[0].item_title, "Prefixed RDF");
}

TEST(RdfReader, ItemsWithoutChannelLeaveTheChannelUntouched) {
    const ParsedFeed feed = parse_fixture("rdf_no_channel.xml");
    ASSERT_EQ(feed.family, FeedFamily::rdf);
    ASSERT_EQ(feed.items.size(), 2);
    EXPECT_EQ(feed.items[1].item_title, "Also alone");
    EXPECT_TRUE(feed.channel.chnl_title.isEmpty());
}
