/*
 * Tests the display document in three ways. display_document_text builds the document text from a
 * channel and its items, and zapisz_tmpdsp writes it to display_document_path in the home's tmp
 * folder. render_display_document then turns that file into HTML with the GRANAT.XSL stylesheet.
 * Document text is compared line by line after splitting on CR LF. Hostile input must leave a
 * well-formed file, checked with libxml2 without network access, and must leave no script or
 * javascript link in the HTML.
 */
#include "reader/display_document.h"

#include "integration/folders.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <libxml/parser.h>

namespace newsvane::test {
namespace {

// Fills every channel field the document writes, so each one shows up in kChannelLines.
TChannel sample_channel() {
    TChannel c;
    c.chnl_title = QStringLiteral("Wiadomości");
    c.chnl_link = QStringLiteral("http://127.0.0.1/");
    c.chnl_description = QStringLiteral("Opis kanału");
    c.chnl_image_url = QStringLiteral("http://127.0.0.1/logo.png");
    c.chnl_image_title = QStringLiteral("Logo");
    c.chnl_image_width = QStringLiteral("88");
    c.chnl_image_height = QStringLiteral("31");
    c.chnl_language = QStringLiteral("pl");
    c.chnl_pubdate = QStringLiteral("Tue, 15 Dec 2026 08:00:00 GMT");
    c.chnl_category = QStringLiteral("Kraj");
    c.chnl_category_domain = QStringLiteral("http://127.0.0.1/kat");
    return c;
}

const QStringList kChannelLines = {
    QStringLiteral("<?xml version =\"1.0\" encoding=\"UTF-8\"?>"),
    QStringLiteral("<?xml-stylesheet type=\"TEXT/XSL\" href=\"GRANAT.XSL\"?>"),
    QStringLiteral("<rss version =\"2.0\">"),
    QStringLiteral("<channel>"),
    QStringLiteral("<title><![CDATA[Wiadomości]]></title>"),
    QStringLiteral("<description><![CDATA[Opis kanału]]></description>"),
    QStringLiteral("<link><![CDATA[http://127.0.0.1/]]></link>"),
    QStringLiteral("<image>"),
    QStringLiteral("<url><![CDATA[http://127.0.0.1/logo.png]]></url>"),
    QStringLiteral("<title><![CDATA[Logo]]></title>"),
    QStringLiteral("<link><![CDATA[http://127.0.0.1/]]></link>"),
    QStringLiteral("<width>88</width>"),
    QStringLiteral("<height>31</height>"),
    QStringLiteral("<description><![CDATA[]]></description>"),
    QStringLiteral("</image>"),
    QStringLiteral("<pubDate>Tue, 15 Dec 2026 08:00:00 GMT</pubDate>"),
    QStringLiteral("<language><![CDATA[pl]]></language>"),
    QStringLiteral("<copyright><![CDATA[]]></copyright>"),
    QStringLiteral("<managingEditor></managingEditor>"),
    QStringLiteral("<webMaster></webMaster>"),
    QStringLiteral("<lastBuildDate></lastBuildDate>"),
    QStringLiteral("<category domain=\"http://127.0.0.1/kat\" ><![CDATA[Kraj]]></category>"),
    QStringLiteral("<generator></generator>"),
    QStringLiteral("<docs></docs>"),
    QStringLiteral("<ttl></ttl>"),
    QStringLiteral("<rating></rating>"),
    QStringLiteral("<textInput>"),
    QStringLiteral("<title></title>"),
    QStringLiteral("<description></description>"),
    QStringLiteral("<name></name>"),
    QStringLiteral("<link></link>"),
    QStringLiteral("</textInput>"),
    QStringLiteral("</channel>"),
    QStringLiteral("</rss>"),
};

// The text must end with CR LF. For example "a\r\nb\r\n" splits into "a", "b", "", and the empty
// last piece is checked and dropped.
QStringList lines_of(const QString& text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()) << "the last line ends with CR LF";
    return lines;
}

// Prefers the stylesheet in the program's own tmp folder and otherwise uses the staged copy under
// NEWSVANE_STAGE_DIR.
QString stylesheet_path() {
    const QString staged = program_file(QStringLiteral("tmp/GRANAT.XSL"));
    if (QFile::exists(staged))
        return staged;
    return qEnvironmentVariable("NEWSVANE_STAGE_DIR") + QStringLiteral("/tmp/GRANAT.XSL");
}

// xmlReadMemory returns null when the bytes are not well-formed. XML_PARSE_NONET keeps the parser
// off the network, and the other two flags silence its reports.
bool well_formed(const QByteArray& bytes) {
    xmlDoc* doc = xmlReadMemory(bytes.constData(), int(bytes.size()), "tmpdsp.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeDoc(doc);
    return doc != nullptr;
}

TEST(DisplayDocumentTest, ChannelLinesWithAndWithoutImage) {
    const TChannel with_image = sample_channel();
    EXPECT_EQ(lines_of(display_document_text(with_image, {})), kChannelLines);

    // With no image URL the image URL and image title lines go but the image block stays. With no
    // category domain the category tag keeps two spaces. Removing 9 before 8 keeps the indices
    // valid, which moves the category from 21 to 19.
    TChannel without_image = sample_channel();
    without_image.chnl_image_url.clear();
    without_image.chnl_category_domain.clear();
    QStringList expected = kChannelLines;
    expected.removeAt(9); // the image title
    expected.removeAt(8); // the image URL
    expected[19] = QStringLiteral("<category  ><![CDATA[Kraj]]></category>");
    EXPECT_EQ(lines_of(display_document_text(without_image, {})), expected);
}

TEST(DisplayDocumentTest, ItemLinesLinkFallbackAndChannelImage) {
    TItem item;
    item.item_title = QStringLiteral("Tytuł");
    item.item_description = QStringLiteral("Treść");
    item.item_guid = QStringLiteral("urn:guid:1");
    item.item_pubdate = QStringLiteral("Mon, 14 Dec 2026 10:00:00 +0100");
    item.item_author = QStringLiteral("Jan");
    item.item_category = QStringLiteral("Sport");
    item.item_comments = QStringLiteral("http://127.0.0.1/c");
    item.item_source = QStringLiteral("Agencja");
    item.item_source_url = QStringLiteral("http://127.0.0.1/s");
    item.chnl_title = QStringLiteral("Kanał");
    item.chnl_image_url = QStringLiteral("http://127.0.0.1/i.png");
    item.chnl_image_title = QStringLiteral("Obraz");
    item.chnl_image_width = QStringLiteral("10");
    item.chnl_image_height = QStringLiteral("20");

    // With an empty TChannel the channel part has 32 lines and the items are placed before
    // "</channel>" and "</rss>", so this item's 18 lines start at index 30. With no item link, the
    // guid fills the link line.
    const QStringList expected = {
        QStringLiteral("<item>"),
        QStringLiteral("<title><![CDATA[Tytuł]]></title>"),
        QStringLiteral("<description><![CDATA[Treść]]></description>"),
        QStringLiteral("<link><![CDATA[urn:guid:1]]></link>"),
        QStringLiteral("<pubDate>Mon, 14 Dec 2026 10:00:00 +0100</pubDate>"),
        QStringLiteral("<author><![CDATA[Jan]]></author>"),
        QStringLiteral("<category  ><![CDATA[Sport]]></category>"),
        QStringLiteral("<comments><![CDATA[http://127.0.0.1/c]]></comments>"),
        QStringLiteral("<item_chnl_title><![CDATA[Kanał]]></item_chnl_title>"),
        QStringLiteral("<item_chnl_image_title><![CDATA[Obraz]]></item_chnl_image_title>"),
        QStringLiteral(
            "<item_chnl_image_url><![CDATA[http://127.0.0.1/i.png]]></item_chnl_image_url>"),
        QStringLiteral("<item_chnl_image_link><![CDATA[]]></item_chnl_image_link>"),
        QStringLiteral("<item_chnl_image_width>10</item_chnl_image_width>"),
        QStringLiteral("<item_chnl_image_height>20</item_chnl_image_height>"),
        QStringLiteral("<item_chnl_image_description><![CDATA[]]></item_chnl_image_description>"),
        QStringLiteral("<comments><![CDATA[http://127.0.0.1/c]]></comments>"),
        QStringLiteral("<source url=\"http://127.0.0.1/s\"><![CDATA[Agencja]]></source>"),
        QStringLiteral("</item>"),
    };
    EXPECT_EQ(lines_of(display_document_text(TChannel(), {item})).mid(30, 18), expected);

    // A link wins over the guid; without both there is no link line; without a
    // channel image the six image lines go.
    item.item_link = QStringLiteral("http://127.0.0.1/a");
    item.chnl_image_url.clear();
    QStringList lines = lines_of(display_document_text(TChannel(), {item}));
    EXPECT_EQ(lines[33], QStringLiteral("<link><![CDATA[http://127.0.0.1/a]]></link>"));
    EXPECT_EQ(lines.size(), 32 + 12);
    item.item_link.clear();
    item.item_guid.clear();
    lines = lines_of(display_document_text(TChannel(), {item}));
    EXPECT_EQ(lines.size(), 32 + 11);
    EXPECT_EQ(lines[33], QStringLiteral("<pubDate>Mon, 14 Dec 2026 10:00:00 +0100</pubDate>"));
}

TEST(DisplayDocumentTest, HostileItemStaysWellFormedAndRendersAsText) {
    TempHome home;
    // The hostile text mixes markup, a CDATA terminator, an ampersand, quotes and non-ASCII
    // characters. It goes into CDATA fields, plain-text fields, an attribute and the link.
    const QString hostile = QStringLiteral("<script>alert(\"x\")</script> ]]> & 'q' zażółć € 日本");
    TChannel channel = sample_channel();
    channel.chnl_pubdate = hostile;
    channel.chnl_category_domain = hostile;
    TItem item;
    item.item_title = hostile;
    item.item_description = hostile;
    item.item_link = QStringLiteral("javascript:alert(1)");
    item.item_source_url = hostile;
    item.item_author = QStringLiteral("   ");

    zapisz_tmpdsp(channel, {item});
    const QString path = display_document_path();
    EXPECT_EQ(path, QDir(home.path()).filePath(QStringLiteral("tmp/tmpdsp.xml")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(well_formed(bytes));
    // Inside CDATA, "]]>" is split as "]]]]><![CDATA[>" so the section cannot end early. The plain
    // pubDate field escapes <, >, " and & as entities and keeps the apostrophe.
    EXPECT_TRUE(bytes.contains(
        "<![CDATA[<script>alert(\"x\")</script> ]]]]><![CDATA[> & 'q' zażółć € 日本]]>"));
    EXPECT_TRUE(bytes.contains(
        QStringLiteral("<pubDate>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; ]]&gt; "
                       "&amp; 'q' zażółć € 日本</pubDate>")
            .toUtf8()));

    // The rendered page must hold no script tag and no javascript: link. The escaped hostile text
    // must appear exactly twice.
    const QString html = render_display_document(path, stylesheet_path());
    ASSERT_FALSE(html.isEmpty());
    EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(QStringLiteral("javascript:")));
    EXPECT_EQ(html.count(QStringLiteral(
                  "&lt;script&gt;alert(\"x\")&lt;/script&gt; ]]&gt; &amp; 'q' zażółć € 日本")),
              2)
        << html.toStdString();
}

// A long list gives a document of its first items only, in list order.
TEST(DisplayDocumentTest, HoldsTheFirstItemsOfALongList) {
    // Writes kDisplayDocumentItems + 100 items. Only indices 0 through kDisplayDocumentItems - 1
    // may appear, and index kDisplayDocumentItems must be absent.
    TempHome home;
    QList<TItem> items;
    for (int i = 0; i < kDisplayDocumentItems + 100; ++i) {
        TItem item;
        item.item_title = QStringLiteral("Temat %1").arg(i);
        items.append(item);
    }
    zapisz_tmpdsp(sample_channel(), items);
    QFile file(display_document_path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(well_formed(bytes));
    EXPECT_EQ(bytes.count("<item>"), kDisplayDocumentItems);
    EXPECT_TRUE(bytes.contains("<![CDATA[Temat 0]]>"));
    EXPECT_TRUE(bytes.contains(
        QStringLiteral("<![CDATA[Temat %1]]>").arg(kDisplayDocumentItems - 1).toUtf8()));
    EXPECT_FALSE(
        bytes.contains(QStringLiteral("<![CDATA[Temat %1]]>").arg(kDisplayDocumentItems).toUtf8()));
}

TEST(DisplayDocumentTest, RendersChannelHeadingAndItems) {
    TempHome home;
    TItem item;
    item.item_title = QStringLiteral("Pierwsza");
    item.item_link = QStringLiteral("http://127.0.0.1/1");
    item.item_description = QStringLiteral("Treść pierwszej");
    item.item_pubdate = QStringLiteral("Mon, 14 Dec 2026 10:00:00 +0100");
    item.item_author = QStringLiteral("Anna");
    item.item_category = QStringLiteral("Nauka");
    zapisz_tmpdsp(sample_channel(), {item});

    // The channel title becomes the page title, and the item title becomes a link to its address.
    const QString html = render_display_document(display_document_path(), stylesheet_path());
    EXPECT_TRUE(html.contains(QStringLiteral("<title>Wiadomości</title>")));
    // The channel's image would be a remote load: the page loads nothing.
    EXPECT_FALSE(html.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"http://127.0.0.1/1\">Pierwsza</a>")));
    for (const QString& text : {QStringLiteral("Opis kanału"), QStringLiteral("Treść pierwszej"),
                                QStringLiteral("Mon, 14 Dec 2026 10:00:00 +0100"),
                                QStringLiteral("Anna"), QStringLiteral("Nauka")})
        EXPECT_TRUE(html.contains(text)) << text.toStdString();
    // A document file that does not exist renders as an empty string.
    EXPECT_EQ(render_display_document(QDir(home.path()).filePath(QStringLiteral("nie-ma.xml")),
                                      stylesheet_path()),
              QString());
}

} // namespace
} // namespace newsvane::test
