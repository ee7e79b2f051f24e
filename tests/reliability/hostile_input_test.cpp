// Hostile documents and values on the whole road: served on 127.0.0.1, fetched
// by the staged newsvanereader, stored, read back and written as the display
// document. Nothing of a trap may reach the database or run, and no other
// channel may lose an item.
#include "reliability_fixture.h"

#include "integration/settings_file.h"
#include "reader/display_document.h"
#include "storage/item_search.h"
#include "storage/keyword_hunter.h"

#include <QUrl>
#include <QXmlStreamReader>

using namespace newsvane;
using namespace newsvane::test;

namespace {

constexpr qint64 kHugeFeedSize = 100LL * 1024 * 1024;

// An RSS document of 100 MB, produced piece by piece as the client reads it.
void serve_huge_feed(HttpServer& server) {
    server.raw().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(
            size_t(kHugeFeedSize), "text/xml",
            [](size_t offset, size_t length, httplib::DataSink& sink) {
                static const std::string head =
                    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Big</title>";
                static const std::string item =
                    "<item><title>x</title><description>0123456789012345678901234567890123"
                    "4567890123456789</description></item>\n";
                std::string chunk;
                size_t at = offset;
                while (chunk.size() < std::min<size_t>(length, 65536)) {
                    const std::string& piece = at < head.size() ? head : item;
                    const size_t from = at < head.size() ? at : (at - head.size()) % item.size();
                    chunk.append(piece, from, piece.size() - from);
                    at = offset + chunk.size();
                }
                chunk.resize(std::min(chunk.size(), length));
                sink.write(chunk.data(), chunk.size());
                return true;
            });
    });
}

bool well_formed(const QString& text) {
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

} // namespace

class HostileInput : public ReliabilityTest {};
NEWSVANE_BOTH_ENGINES(HostileInput);

// Entity expansion, an external entity naming a private file, a 100 MB feed and
// channel addresses that are no web addresses, in one pass beside a plain feed.
TEST_P(HostileInput, TrapsStoreNothingOfThemAndLoseNoOtherChannel) {
    home_.write(QStringLiteral("private/secret.txt"), "TAJNE-2718");
    home_.write(QStringLiteral("private/feed.xml"),
                QByteArray::fromStdString(numbered_feed(QStringLiteral("Lokalny"), 2)));
    const QString secret_url = QUrl::fromLocalFile(home_.file("private/secret.txt")).toString();
    feeds_.set("bomb", fixture("feeds/entity_bomb.xml").toStdString());
    feeds_.set("xxe", QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n"
                                     "<!ENTITY s SYSTEM \"%1\">]>\n<rss version=\"2.0\"><channel>"
                                     "<title>X &s;</title><item><title>T &s;</title>"
                                     "<description>D &s;</description></item></channel></rss>")
                          .arg(secret_url)
                          .toStdString());
    feeds_.set("link", QStringLiteral("<rss version=\"2.0\"><channel><title>L</title><item>"
                                      "<title>Plik</title><link>%1</link></item></channel></rss>")
                           .arg(secret_url)
                           .toStdString());
    feeds_.set("plain", numbered_feed(QStringLiteral("Zwykły"), 3));
    HttpServer huge;
    serve_huge_feed(huge);
    huge.start();

    open(QueryModuleRole::reader);
    const int bomb = add_channel({5001, "bomb", 7200});
    const int xxe = add_channel({5002, "xxe", 7200});
    const int link = add_channel({5003, "link", 7200});
    const int plain = add_channel({5004, "plain", 7200});
    const int big = add_channel({5005, "big", 7200});
    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
         {huge.url(QStringLiteral("/huge")), 5005});
    const int local = add_channel({5006, "local", 7200});
    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
         {QUrl::fromLocalFile(home_.file("private/feed.xml")).toString(), 5006});
    const QDateTime big_before = tree_row(5005).kanal_uakt_last;
    const QDateTime local_before = tree_row(5006).kanal_uakt_last;
    close();

    const ProgramRun run = run_fetcher();
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();

    open(QueryModuleRole::fetcher);
    expect_complete(plain, QStringLiteral("Zwykły"), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_title LIKE ? OR "
                                   "item_description LIKE ? OR item_link LIKE ?"),
                    {"%TAJNE%", "%TAJNE%", "%TAJNE%"}),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_channel WHERE chnl_title LIKE ?"),
                    {"%TAJNE%"}),
              0);
    EXPECT_EQ(titles_of(xxe), QStringList{QStringLiteral("T")});
    // The link is kept as text; the file behind it is never read.
    EXPECT_EQ(titles_of(link), QStringList{QStringLiteral("Plik")});
    // The expansion stops at libxml2's limits: whatever is stored stays small.
    EXPECT_LT(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=?"), {bomb}),
              10);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=? AND "
                                   "length(item_title) > 100000"),
                    {bomb}),
              0);
    // Past the size limit (64 MiB) the download stops and fails like a
    // network error: nothing stored, the channel stays due.
    EXPECT_EQ(items_of(big), 0);
    EXPECT_TRUE(still_due(5005, big_before));
    // Outside http(s) nothing is downloaded: the channel stays due.
    EXPECT_EQ(items_of(local), 0);
    EXPECT_TRUE(still_due(5006, local_before));
    expect_unique_item_ids();
}

// Script elements, javascript: links and CDATA ends in a feed: stored as text,
// and the display document made from the stored rows stays well formed and
// renders with no script and no javascript: link.
TEST_P(HostileInput, ScriptsAndCdataEndsStayTextUpToTheDisplayDocument) {
    const QString title = QStringLiteral("<script>alert(1)</script>Tytuł ]]> koniec");
    const QString description =
        QStringLiteral("<p onclick=\"x()\">Treść</p><script>evil()</script> ]]> "
                       "<a href=\"javascript:alert(2)\">k</a><![CDATA[ ]]]]><![CDATA[> ]]>");
    feeds_.set("evil", QStringLiteral("<rss version=\"2.0\"><channel><title>]]&gt; Kanał</title>"
                                      "<item><title>%1</title><link>javascript:alert(3)</link>"
                                      "<description>%2</description></item></channel></rss>")
                           .arg(title.toHtmlEscaped(), description.toHtmlEscaped())
                           .toStdString());
    open(QueryModuleRole::reader);
    const int channel = add_channel({5001, "evil", 7200});
    close();
    ASSERT_EQ(run_fetcher().exit_code, 0);

    open(QueryModuleRole::reader);
    QList<TItem> items;
    load_channel_items(db(), items, channel, 0);
    ASSERT_EQ(items.size(), 1);
    // The script goes with its content; CDATA markers count as markup too.
    EXPECT_EQ(items[0].item_title, QStringLiteral("Tytuł koniec"));
    EXPECT_EQ(items[0].item_link, QStringLiteral("javascript:alert(3)"));

    TChannel shown;
    shown.chnl_title = QStringLiteral("]]> <script>x()</script>");
    const QString text = display_document_text(shown, items);
    EXPECT_TRUE(well_formed(text)) << text.toStdString();
    zapisz_tmpdsp(shown, items);
    const QString html = render_display_document(
        display_document_path(), qEnvironmentVariable("NEWSVANE_STAGE_DIR") + "/tmp/GRANAT.XSL");
    ASSERT_FALSE(html.isEmpty());
    EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive))
        << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("href=\"javascript:"), Qt::CaseInsensitive))
        << html.toStdString();
}

// Titles and keywords that look like SQL are values like any other: stored
// and matched as text, the tables untouched.
TEST_P(HostileInput, SqlLookingTitlesAndKeywordsAreOnlyText) {
    const QStringList titles = {
        QStringLiteral("x'); DROP TABLE tb_item; --"),
        QStringLiteral("\" OR 1=1 --"),
        QStringLiteral("100% _pewne_ \\ ;"),
        QStringLiteral("Zwykła wiadomość"),
    };
    std::vector<FeedEntry> entries;
    for (const QString& t : titles)
        entries.push_back({t, QStringLiteral("opis")});
    feeds_.set("sql", rss_document(QStringLiteral("'; DELETE FROM tb_kanaltree; --"), entries));
    open(QueryModuleRole::reader);
    save_keywords(db(), 1, QStringLiteral("DROP TABLE\r\n' OR '1'='1\r\n%"));
    const int channel = add_channel({5001, "sql", 7200});
    const int tree_rows = count(QStringLiteral("SELECT count(*) FROM tb_kanaltree"));
    close();
    ASSERT_EQ(run_fetcher().exit_code, 0);

    open(QueryModuleRole::reader);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree")), tree_rows);
    EXPECT_EQ(items_of(channel), int(titles.size()));
    // The stored titles have their quotes turned into spaces; the hunter flags
    // only the title that holds one of the lines as plain text.
    const QString hunted = QStringLiteral("SELECT count(*) FROM tb_item WHERE item_chanel_id=? AND "
                                          "item_lowca=1");
    EXPECT_EQ(count(hunted, {channel}), 2); // "DROP TABLE" and the literal "%"
    EXPECT_EQ(load_keywords(db(), 1), QStringLiteral("DROP TABLE\r\n' OR '1'='1\r\n%"));

    // The search takes % and _ as wildcards, never as statement text.
    build_search_table(db(), QStringLiteral("'; DROP TABLE tb_item; --"), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_itemseek")), 0);
    EXPECT_GE(items_of(channel), int(titles.size()));
}

// A sys.ini full of garbage lines and non-numbers in the values the fetcher
// reads without needing a number: the pass still runs.
TEST_P(HostileInput, GarbageSettingsLinesLeaveThePassWorking) {
    feeds_.set("feed", numbered_feed(QStringLiteral("Wpis"), 2));
    open(QueryModuleRole::reader);
    const int channel = add_channel({5001, "feed", 7200});
    close();
    const QByteArray db_section = home_.read(QStringLiteral("sys.ini"));
    home_.write(QStringLiteral("sys.ini"),
                "\xef\xbb\xbf garbage without equals\n=\n[\n]]]\n[ustawienia\n"
                "[ustawienia]\ndsptime=abc\nstylpopup=\x01\x02\xff\ndspnoyes=9999999999999\n"
                "[proxy]\nproxyuzyc=0\nproxyport=port\n\0\0\n;[db]\n" +
                    db_section + "[db]\ndbtype=garbage\n");
    const ProgramRun run = run_fetcher();
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    open(QueryModuleRole::fetcher);
    expect_complete(channel, QStringLiteral("Wpis"), 2);
}

// Addresses and texts longer than any column: items with 3,000-character
// titles and links are stored once, also on the next pass, and a channel
// address of 4,000 characters is fetched. MariaDB's kanal_channel_link is a
// VARCHAR(255), so there the address is as long as the column allows.
TEST_P(HostileInput, OverLongAddressesAndTextsAreStoredOnce) {
    const QString long_text = QString(3000, u'ą');
    feeds_.set("long", QStringLiteral("<rss version=\"2.0\"><channel><title>%1</title>"
                                      "<item><title>A %1</title><link>http://127.0.0.1/%2</link>"
                                      "<guid>%2</guid></item>"
                                      "<item><title>B %1</title><link>http://127.0.0.1/b%2</link>"
                                      "</item></channel></rss>")
                           .arg(long_text, QString(3000, u'x'))
                           .toStdString());
    open(QueryModuleRole::reader);
    const int channel = add_channel({5001, "long", 7200});
    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
         {(feeds_.url("long") + QStringLiteral("?pad=") + QString(4000, u'p'))
              .left(GetParam() == Engine::mysql ? 255 : 4000),
          5001});
    close();
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(run_fetcher().exit_code, 0);
        open(QueryModuleRole::reader);
        EXPECT_EQ(items_of(channel), 2) << "pass " << pass;
        exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_uakt_last=? WHERE kanal_id=?"),
             {QDateTime::currentDateTime().addDays(-1), 5001});
        close();
    }
}
