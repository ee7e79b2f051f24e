/*
 * Checks the RSS reader against fixture files and against small documents written into a temporary
 * home. parse_fixture and parse_path return a ParsedFeed holding the family, the channel and the
 * items. parse_feed_file instead fills a caller's item list and channel in place and returns the
 * family, so a test can preset fields and see which ones survive. The expectations fix several
 * behaviours: which fields are filled, which fallbacks stand in for missing item values, that
 * markup inside a field is kept as text, and that the last channel in the document wins. They also
 * fix how relative links resolve.
 */
#include "parsed_feed.h"

#include <gtest/gtest.h>

using newsvane::test::TempHome;

TEST(RssReader, ReadsEveryChannelFieldOfItsTable) {
    const ParsedFeed feed = parse_fixture("rss2_full.xml");
    // ASSERT rather than EXPECT, so the field checks below never run on a result that is not RSS.
    ASSERT_EQ(feed.family, FeedFamily::rss);
    const TChannel& c = feed.channel;
    EXPECT_EQ(c.chnl_title, QString::fromUtf8("Wiadomości"));
    EXPECT_EQ(c.chnl_link, "http://example.com/");
    EXPECT_EQ(c.chnl_description, "News & more");
    EXPECT_EQ(c.chnl_language, "pl");
    EXPECT_EQ(c.chnl_copyright, "(c) Example");
    EXPECT_EQ(c.chnl_managingeditor, "ed@example.com");
    EXPECT_EQ(c.chnl_webmaster, "web@example.com");
    EXPECT_EQ(c.chnl_pubdate, "Sun, 31 Jul 2005 12:29:29 GMT");
    EXPECT_EQ(c.chnl_lastBuildDate, "Sun, 31 Jul 2005 12:30:00 GMT");
    EXPECT_EQ(c.chnl_generator, "gen 1.0");
    EXPECT_EQ(c.chnl_docs, "http://example.com/docs");
    EXPECT_EQ(c.chnl_category, "Tech");
    EXPECT_EQ(c.chnl_category_domain, "http://example.com/cats");
    EXPECT_EQ(c.chnl_rating, "PICS");
    // The expected empty ttl shows the channel's ttl does not reach the TChannel.
    EXPECT_TRUE(c.chnl_ttl.isEmpty());
    // A cloud with three of its five attributes fills just those.
    EXPECT_EQ(c.chnl_cloud_domain, "rpc.example.com");
    EXPECT_EQ(c.chnl_cloud_port, "80");
    EXPECT_EQ(c.chnl_cloud_protocol, "xml-rpc");
    EXPECT_TRUE(c.chnl_cloud_path.isEmpty());
    EXPECT_TRUE(c.chnl_cloud_registerprocedure.isEmpty());
    EXPECT_EQ(c.chnl_textinput_title, "Szukaj");
    EXPECT_EQ(c.chnl_textinput_description, "Search it");
    EXPECT_EQ(c.chnl_textinput_name, "q");
    EXPECT_EQ(c.chnl_textinput_link, "http://example.com/search");
    // skipHours in the usual form (no attribute) is not read; skipDays with one is.
    EXPECT_TRUE(c.chnl_skipHours_hour.isEmpty());
    EXPECT_EQ(c.chnl_skipDays_day, "Monday");
    EXPECT_EQ(c.chnl_image_url, "http://example.com/logo.png");
    EXPECT_EQ(c.chnl_image_title, "Logo");
    EXPECT_EQ(c.chnl_image_link, "http://example.com/");
    EXPECT_EQ(c.chnl_image_width, "88");
    EXPECT_EQ(c.chnl_image_height, "31");
    EXPECT_EQ(c.chnl_image_description, "The logo");
}

// The fixture holds three items, and each shows a different source for its values.
TEST(RssReader, ReadsItemsWithTheirFallbacks) {
    const ParsedFeed feed = parse_fixture("rss2_full.xml");
    ASSERT_EQ(feed.items.size(), 3);

    const TItem& first = feed.items[0];
    EXPECT_EQ(first.item_title, "Nowa wersja 2.0!");
    EXPECT_EQ(first.item_link, "http://example.com/1");
    EXPECT_EQ(first.item_description, "<p>Hello <b>world</b></p>");
    EXPECT_EQ(first.item_pubdate, "Sun, 31 Jul 2005 12:29:29 +0200");
    EXPECT_EQ(first.item_author, "jan@example.com");
    EXPECT_EQ(first.item_category, "Soft");
    EXPECT_EQ(first.item_guid, "http://example.com/1");
    // A guid marked as a permalink sets the flag to true.
    EXPECT_TRUE(first.item_guidispermalink);
    // Comments, source, category domain and enclosure are not handed on.
    EXPECT_TRUE(first.item_comments.isEmpty());
    EXPECT_TRUE(first.item_source.isEmpty());
    EXPECT_TRUE(first.item_category_domain.isEmpty());
    EXPECT_TRUE(first.enclosure.enclosure_url.isEmpty());
    // Parsing assigns no storage ids: both the item id and the channel id stay 0 until something
    // stores the item.
    EXPECT_EQ(first.item_id, 0);
    EXPECT_EQ(first.item_chanel_id, 0);

    // Upper-case names; dc:date, dc:creator and content:encoded stand in for missing values;
    // an unreadable isPermaLink keeps the guid and leaves the flag false.
    const TItem& second = feed.items[1];
    EXPECT_EQ(second.item_title, "Second");
    // A dc:date fallback is kept exactly as written and is not reformatted into the RFC 822 form
    // of pubDate.
    EXPECT_EQ(second.item_pubdate, "2005-08-01T10:00:00+02:00");
    EXPECT_EQ(second.item_author, "Anna");
    EXPECT_EQ(second.item_description, "<div>Full text</div>");
    EXPECT_EQ(second.item_guid, "g-2");
    EXPECT_FALSE(second.item_guidispermalink);

    // The item's own values win over the fallbacks.
    const TItem& third = feed.items[2];
    EXPECT_EQ(third.item_pubdate, "Mon, 01 Aug 2005 08:00:00 GMT");
    EXPECT_EQ(third.item_description, "Own description");
    EXPECT_EQ(third.item_author, "own@example.com");
    EXPECT_FALSE(third.item_guidispermalink);
}

// The fixture mixes raw child elements into text fields, and the expectations show the reader
// carries on through all four items.
TEST(RssReader, MarkupInsideFieldsIsReadNotAnError) {
    const ParsedFeed feed = parse_fixture("rss_markup.xml");
    ASSERT_EQ(feed.items.size(), 4);
    EXPECT_EQ(feed.items[0].item_title, "First");
    // A bold element inside a title is flattened, and only its text joins the title.
    EXPECT_EQ(feed.items[1].item_title, "Title with bold word");
    // An unescaped description comes back as markup text, with ampersands written out as &amp; in
    // both the attribute and the text, and the non-ASCII letter kept.
    EXPECT_EQ(feed.items[1].item_description,
              QString::fromUtf8("<p>Unescaped <a href=\"http://example.com/?a=1&amp;b=2\">link</a> "
                                "&amp; ż</p>"));
    EXPECT_TRUE(feed.items[2].item_title.isEmpty());
    EXPECT_EQ(feed.items[3].item_title, "Last");
    // A channel title that appears after the items is still read.
    EXPECT_EQ(feed.channel.chnl_title, "Channel title later");
}

// With two channels, the second one replaces the first, and only its single item is returned.
TEST(RssReader, ChannelChoiceFollowsTheDocumentOrder) {
    const ParsedFeed two = parse_fixture("rss_two_channels.xml");
    EXPECT_EQ(two.channel.chnl_title, "Second channel");
    ASSERT_EQ(two.items.size(), 1);
    EXPECT_EQ(two.items[0].item_title, "B");

    // Without a channel element the family is none and nothing is filled.
    const ParsedFeed none = parse_fixture("rss_no_channel.xml");
    EXPECT_EQ(none.family, FeedFamily::none);
    EXPECT_TRUE(none.items.isEmpty());
    EXPECT_TRUE(none.channel.chnl_title.isEmpty());
}

TEST(RssReader, AbsentAndEmptyElementsLeaveFieldsAsTheyWere) {
    TempHome home;
    home.write("f.xml", "<rss><channel><title/><link></link><description>d</description>"
                        "<textInput><title>sub</title><name>n</name></textInput>"
                        "<item><title>x</title><GUID isPermaLink=\"1\">  g </GUID></item>"
                        "</channel></rss>");
    QList<TItem> items;
    TChannel channel;
    // The channel is reset first, and then three fields are preset so the test can show which ones
    // the parser leaves alone.
    reset_channel(channel);
    channel.chnl_title = "kept title";
    channel.chnl_link = "kept link";
    channel.chnl_language = "kept language";
    EXPECT_EQ(parse_feed_file(home.file("f.xml"), items, channel), FeedFamily::rss);
    // An empty element such as <title/>, an empty <link></link> and an absent language all keep
    // the preset values.
    EXPECT_EQ(channel.chnl_title, "kept title");
    EXPECT_EQ(channel.chnl_link, "kept link");
    EXPECT_EQ(channel.chnl_language, "kept language");
    EXPECT_EQ(channel.chnl_description, "d");
    // A textInput that carries only a title and a name fills neither field.
    EXPECT_TRUE(channel.chnl_textinput_title.isEmpty());
    EXPECT_TRUE(channel.chnl_textinput_name.isEmpty());
    ASSERT_EQ(items.size(), 1);
    // The upper-case GUID element is read, its surrounding spaces are trimmed, and the value "1"
    // counts as a true isPermaLink.
    EXPECT_EQ(items[0].item_guid, "g");
    EXPECT_TRUE(items[0].item_guidispermalink);
}

// The channel's x:title is not read, and inside the item only the unprefixed title counts.
TEST(RssReader, NamespacedChannelAdditionsAndPrefixedNamesAreIgnored) {
    TempHome home;
    home.write("f.xml", "<rss xmlns:x=\"urn:x\"><channel><x:title>no</x:title>"
                        "<item><x:title>no</x:title><title>yes</title></item></channel></rss>");
    const ParsedFeed feed = parse_path(home.file("f.xml"));
    EXPECT_TRUE(feed.channel.chnl_title.isEmpty());
    ASSERT_EQ(feed.items.size(), 1);
    EXPECT_EQ(feed.items[0].item_title, "yes");
}

TEST(RssReader, RelativeLinksResolveAgainstTheFeedsOwnAddress) {
    TempHome home;
    home.write("f.xml", "<rss><channel><title>t</title><link>/</link>"
                        "<item><title>a</title><link>wpis/1</link></item>"
                        "<item xml:base=\"http://127.0.0.2/baza/\"><title>b</title>"
                        "<link>2</link></item></channel></rss>");
    QList<TItem> items;
    TChannel channel;
    reset_channel(channel);
    // The fourth argument is the feed's own address, which is used as the base for relative links.
    parse_feed_file(home.file("f.xml"), items, channel,
                    QStringLiteral("http://127.0.0.1/kanal/feed.xml"));
    EXPECT_EQ(channel.chnl_link, "http://127.0.0.1/");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].item_link, "http://127.0.0.1/kanal/wpis/1");
    // The item's xml:base takes precedence over the feed address.
    EXPECT_EQ(items[1].item_link, "http://127.0.0.2/baza/2");

    // Without an address a relative link stays as written, never the downloaded file's path.
    items.clear();
    // The channel is not reset here, and only the item links are checked.
    parse_feed_file(home.file("f.xml"), items, channel);
    EXPECT_EQ(items[0].item_link, "wpis/1");
}
