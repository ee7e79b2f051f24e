// Feed-link discovery against pages and feeds served on 127.0.0.1.
#include "page_server.h"

#include "feeds/feed_discovery.h"
#include "feeds/feed_reader.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace newsvane::test {
namespace {

// What a search showed: messages, status text and description lines.
struct SearchLog {
    // Every message, in the order the search sends it.
    QStringList messages;
    QString status;
    QString opis2;
    QString opis3;

    // Each callback writes into this SearchLog through the captured this, so the log must outlive
    // any search that is given the view.
    FeedSearchView view() {
        FeedSearchView v;
        v.status = [this](const QString& text) { status = text; };
        // append_status adds to the current status text; this is how refused links append their
        // pieces after the link count.
        v.append_status = [this](const QString& text) { status += text; };
        v.opis = [this](int line, const QString& text) { (line == 2 ? opis2 : opis3) = text; };
        v.add_opis = [this](int line, const QString& text) { (line == 2 ? opis2 : opis3) += text; };
        v.message = [this](const QString& text) { messages.append(text); };
        return v;
    }
};

class DiscoveryTest : public ::testing::Test {
  protected:
    // Declared first, so the temporary home is built before the page server and torn down after
    // it.
    TempHome home_;
    PageServer server_;
};

TEST_F(DiscoveryTest, TypedFeedAddressIsTheOnlyResult) {
    // A typed address that is itself a feed is the whole result, in each of the three formats, and
    // it sends no message.
    for (const char* name : {"rss2_full.xml", "rdf.xml", "atom.xml"}) {
        SearchLog log;
        const QString address = server_.feed(QLatin1String(name));
        const FeedSearchResult result = search_feed_addresses(address, log.view());
        EXPECT_EQ(result.outcome, FeedSearchOutcome::typed_feed) << name;
        EXPECT_EQ(result.accepted, QStringList{address}) << name;
        EXPECT_TRUE(log.messages.isEmpty()) << name;
    }
}

TEST_F(DiscoveryTest, LinkTagsOfEveryFormGiveValidatedAbsoluteFeeds) {
    // {base} in the page stands for the server's base address, as the expected results show. The
    // links differ in letter case, quoting, padding, line breaks and relative form. rss2_full.xml
    // is linked twice, a stylesheet link and about.html name no feed, and the go.php anchor
    // carries an absolute address after "=".
    server_.set_page("news/index.html", R"(<!DOCTYPE html>
<html><head>
<title>Strona</title>
<link rel="alternate" type="application/rss+xml" href="{base}/fixtures/feeds/rss2_full.xml">
<LINK REL="Alternate" TYPE=" APPLICATION/ATOM+XML " HREF="../../fixtures/feeds/atom.xml">
<link rel='alternate' type='application/rss+xml' href='/fixtures/feeds/rdf.xml'>
<link
   rel="alternate"
   type="application/rss+xml"
   href="/fixtures/feeds/rss2_full.xml">
<link rel=alternate type=application/rss+xml href=/fixtures/feeds/not_a_feed.xml>
<link rel="stylesheet" type="text/css" href="/fixtures/feeds/style.xml">
</head><body>
<a href="/page/feed.php?format=rss&amp;x=1">RSS</a>
<a href="/go.php?url={base}/fixtures/feeds/polish_iso88592.xml">kanał</a>
<a href="/about.html">o nas</a>
</body></html>)");
    SearchLog log;
    const FeedSearchResult result =
        search_feed_addresses(server_.page(QStringLiteral("news/index.html")), log.view());
    EXPECT_EQ(result.outcome, FeedSearchOutcome::page);
    // Six distinct candidates are tested in page order, links before anchors, and the four that
    // hold a feed are accepted. The duplicate is dropped, and ../../ resolves from the page's
    // folder up to the server root.
    EXPECT_EQ(result.accepted, (QStringList{server_.feed(QStringLiteral("rss2_full.xml")),
                                            server_.feed(QStringLiteral("atom.xml")),
                                            server_.feed(QStringLiteral("rdf.xml")),
                                            server_.feed(QStringLiteral("polish_iso88592.xml"))}));
    // Tested and refused: not_a_feed.xml and feed.php.
    EXPECT_EQ(log.status, QStringLiteral("Znaleziono 6 linków Błąd Błąd"));
    // opis2 ends with the totals: all six candidates and the four accepted.
    EXPECT_TRUE(log.opis2.startsWith(QStringLiteral("Linii w pliku:")));
    EXPECT_TRUE(log.opis2.endsWith(QStringLiteral(" Ogółem adresów:6 Prawidłowych adresów:4")))
        << log.opis2.toStdString();
    EXPECT_TRUE(log.opis3.isEmpty());
}

TEST_F(DiscoveryTest, BaseElementDeclaredBeforeTheLinkIsUsed) {
    server_.set_page("base.html", R"(<html><head>
<link rel="alternate" type="application/rss+xml" href="feeds/atom.xml">
<base href="{base}/fixtures/">
<link rel="alternate" type="application/rss+xml" href="feeds/rdf.xml">
</head></html>)");
    // A base element affects only the links after it: the first href still resolves against the
    // page's folder.
    const QStringList found = find_feed_links_in_html(QByteArray(R"(<html><head>
<link rel="alternate" type="application/rss+xml" href="feeds/atom.xml">
<base href="http://h/fixtures/">
<link rel="alternate" type="application/rss+xml" href="feeds/rdf.xml">
</head></html>)"),
                                                      QStringLiteral("http://h/page/base.html"));
    EXPECT_EQ(found, (QStringList{QStringLiteral("http://h/page/feeds/atom.xml"),
                                  QStringLiteral("http://h/fixtures/feeds/rdf.xml")}));
    const FeedSearchResult result =
        search_feed_addresses(server_.page(QStringLiteral("base.html")));
    // Over HTTP, only the link after the base element is accepted.
    EXPECT_EQ(result.accepted, QStringList{server_.feed(QStringLiteral("rdf.xml"))});
}

TEST_F(DiscoveryTest, CandidateRules) {
    struct Case {
        const char* html;
        QStringList expected;
    };
    const Case cases[] = {
        // relative to the page's folder, not to the page itself
        {R"(<link rel="alternate" type="application/rss+xml" href="rss.xml">)",
         {QStringLiteral("http://h/news/rss.xml")}},
        // a duplicate is listed once, links before anchors
        {R"(<a href="/a.xml">a</a><link rel="alternate" type="application/rss+xml" href="/b.xml">
            <link rel="alternate" type="application/rss+xml" href="/b.xml">)",
         {QStringLiteral("http://h/b.xml"), QStringLiteral("http://h/a.xml")}},
        // entities decoded; a query without an absolute address after "=" stays whole
        {R"(<link rel="alternate" type="application/rss+xml" href="feed.php?format=rss&amp;lang=pl">)",
         {QStringLiteral("http://h/news/feed.php?format=rss&lang=pl")}},
        // rel without "alternate", or a type that is no feed type, gives nothing
        {R"(<link rel="feed" type="application/rss+xml" href="/x.xml">
            <link rel="alternate" type="text/html" href="/y.html">)",
         {}},
        // anchors that mention no feed, and non-http addresses, give nothing
        {R"(<a href="/contact.html">k</a><a href="mailto:rss@h">m</a>)", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            find_feed_links_in_html(QByteArray(c.html), QStringLiteral("http://h/news/index.html")),
            c.expected)
            << c.html;
}

// href_value returns the text after the first "=" when that text is an absolute http or https
// address, in any letter case, and returns the whole href otherwise.
TEST_F(DiscoveryTest, HrefValueTakesAnAbsoluteAddressAfterTheFirstEquals) {
    const std::pair<const char*, const char*> cases[] = {
        {"/r.php?url=http://x/f.xml", "http://x/f.xml"},
        {"/r.php?u=HTTPS://x/f.xml", "HTTPS://x/f.xml"},
        {"feed.php?format=rss", "feed.php?format=rss"},
        {"/plain.xml", "/plain.xml"},
    };
    for (const auto& [href, expected] : cases)
        EXPECT_EQ(href_value(QLatin1String(href)), QLatin1String(expected)) << href;
}

TEST_F(DiscoveryTest, PageWithoutFeedsSaysSo) {
    // A page with no candidates gives outcome page, no result and a single message.
    server_.set_page("empty.html", "<html><body><p>Nic tu nie ma</p></body></html>");
    SearchLog log;
    const FeedSearchResult result =
        search_feed_addresses(server_.page(QStringLiteral("empty.html")), log.view());
    EXPECT_EQ(result.outcome, FeedSearchOutcome::page);
    EXPECT_TRUE(result.accepted.isEmpty());
    EXPECT_EQ(log.messages, QStringList{QStringLiteral("Nie znaleziono linków")});
}

// Each way a typed address can give no feed has its own message: the reason,
// then the address.
TEST_F(DiscoveryTest, EachFailureSaysWhy) {
    // Well-formed XML that is not a feed, and an empty page.
    server_.set_page("inny.xml", R"(<?xml version="1.0"?><katalog><pozycja/></katalog>)");
    server_.set_page("pusta.html", "");
    struct Case {
        QString address;
        FeedSearchOutcome outcome;
        QString message; // the address follows on a second line when it is a reason
        bool with_address;
    };
    // Reasons about the address itself, the connection, the HTTP status or the document come with
    // the address on a second line. A document treated as a page without links, and an empty page,
    // give their message alone. Port 1 on loopback is expected to refuse the connection.
    const Case cases[] = {
        {QStringLiteral("htp:/zly adres"), FeedSearchOutcome::unreadable,
         QStringLiteral("Adres jest nieprawidłowy."), true},
        {QStringLiteral("http://127.0.0.1:1/kanal.xml"), FeedSearchOutcome::unreadable,
         QStringLiteral("Nie można połączyć się z serwerem."), true},
        {server_.url(QStringLiteral("/status/404")), FeedSearchOutcome::unreadable,
         QStringLiteral("Serwer odpowiedział błędem HTTP 404."), true},
        {server_.page(QStringLiteral("inny.xml")), FeedSearchOutcome::page,
         QStringLiteral("Pobrany dokument nie jest kanałem RSS ani Atom."), true},
        {server_.feed(QStringLiteral("rss_no_channel.xml")), FeedSearchOutcome::page,
         QStringLiteral("Pobrany dokument nie jest kanałem RSS ani Atom."), true},
        {server_.feed(QStringLiteral("not_a_feed.xml")), FeedSearchOutcome::page,
         QStringLiteral("Nie znaleziono linków"), false},
        {server_.page(QStringLiteral("pusta.html")), FeedSearchOutcome::unreadable,
         QStringLiteral("Nie udało się wczytać pliku"), false},
    };
    for (const Case& c : cases) {
        SearchLog log;
        const FeedSearchResult result = search_feed_addresses(c.address, log.view());
        EXPECT_EQ(result.outcome, c.outcome) << c.address.toStdString();
        EXPECT_TRUE(result.accepted.isEmpty()) << c.address.toStdString();
        // The expected text is either the message alone, or the message, a newline and the typed
        // address.
        const QString expected =
            c.with_address ? c.message + QLatin1Char('\n') + c.address : c.message;
        EXPECT_EQ(log.messages, QStringList{expected}) << c.address.toStdString();
    }
}

// The search takes a document for a feed exactly when the fetcher's feed
// reader finds a channel in it.
TEST_F(DiscoveryTest, FeedAsTheFetcherReadsIt) {
    // Truncated documents, channel-less RDF and title-less Atom still count as feeds; a
    // channel-less RSS document and plain text do not.
    const std::pair<const char*, bool> cases[] = {
        {"rss2_full.xml", true},       {"truncated.xml", true}, // read as far as it goes
        {"rdf_no_channel.xml", true},  {"atom_no_title.xml", true},
        {"rss_no_channel.xml", false}, {"not_xml.txt", false},
    };
    for (const auto& [name, feed] : cases) {
        const QString address = server_.feed(QLatin1String(name));
        QList<TItem> items;
        TChannel channel;
        // The fixture read straight from disk by the feed reader and the same fixture searched
        // over HTTP must agree.
        const bool read =
            parse_feed_file(fixture_path(QStringLiteral("feeds/") + QLatin1String(name)), items,
                            channel) != FeedFamily::none;
        EXPECT_EQ(read, feed) << name;
        const FeedSearchResult result = search_feed_addresses(address);
        EXPECT_EQ(result.outcome == FeedSearchOutcome::typed_feed, feed) << name;
    }
}

TEST_F(DiscoveryTest, LinksThatLeadToNoFeedSaySo) {
    // One link answers 404 and the other holds RSS with no channel, so no candidate is accepted.
    server_.set_page("zle.html", R"(<html><head>
<link rel="alternate" type="application/rss+xml" href="/status/404">
<link rel="alternate" type="application/rss+xml" href="/fixtures/feeds/rss_no_channel.xml">
</head></html>)");
    SearchLog log;
    const FeedSearchResult result =
        search_feed_addresses(server_.page(QStringLiteral("zle.html")), log.view());
    EXPECT_EQ(result.outcome, FeedSearchOutcome::page);
    EXPECT_TRUE(result.accepted.isEmpty());
    // The failed candidates yield one summary message, not one per link.
    EXPECT_EQ(log.messages,
              QStringList{QStringLiteral(
                  "Żaden ze znalezionych linków nie prowadzi do kanału RSS ani Atom.")});
}

TEST_F(DiscoveryTest, CancelStopsTheSearch) {
    FeedSearchView view;
    // A run_blocking that returns false makes the search report cancelled; the other callbacks
    // stay unset.
    view.run_blocking = [](const std::function<void()>&) { return false; };
    EXPECT_EQ(search_feed_addresses(server_.feed(QStringLiteral("rdf.xml")), view).outcome,
              FeedSearchOutcome::cancelled);
}

TEST_F(DiscoveryTest, FeeddumpDiscoverPrintsTheFeedsOfAPage) {
    server_.set_page("two.html", R"(<html><head>
<link rel="alternate" type="application/rss+xml" href="/fixtures/feeds/rdf.xml">
<link rel="alternate" type="application/atom+xml" href="/fixtures/feeds/atom.xml">
</head></html>)");
    QProcess dump;
    // Runs the feeddump program with --discover on the page.
    dump.start(QStringLiteral(NEWSVANE_FEEDDUMP),
               {QStringLiteral("--discover"), server_.page(QStringLiteral("two.html"))});
    // Fails the test if the program has not ended within 30 s.
    ASSERT_TRUE(dump.waitForFinished(30000));
    EXPECT_EQ(dump.exitCode(), 0);
    // Each accepted address goes to standard output on its own line, in page order.
    EXPECT_EQ(QString::fromUtf8(dump.readAllStandardOutput()),
              server_.feed(QStringLiteral("rdf.xml")) + QLatin1Char('\n') +
                  server_.feed(QStringLiteral("atom.xml")) + QLatin1Char('\n'));
}

} // namespace
} // namespace newsvane::test
