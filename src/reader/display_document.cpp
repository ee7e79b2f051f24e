/*
 * Builds the display document as RSS 2.0 text from a channel record and its item records, saves it
 * in the temp folder and turns it into HTML with libxslt. display_document_text passes the channel
 * heading and then each item through the Lines accumulator, choosing per field between CDATA,
 * escaped text and wrapped. zapisz_tmpdsp caps the item count and saves the text through
 * QSaveFile. render_display_document reads the stylesheet and a saved document back with libxml2
 * and applies the one to the other, so it only sees new items after zapisz_tmpdsp has written
 * them.
 */
#include "reader/display_document.h"

#include "integration/folders.h"
#include "integration/log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>

namespace newsvane {

namespace {

// Lines appends this CR LF after every entry it adds.
const QString kEol = QStringLiteral("\r\n");

// Text for a CDATA section: a "]]>" inside the value ends one section and
// starts the next between its brackets.
QString cdata_safe(const QString& value) {
    QString text = value;
    // Example: "a]]>b" becomes "a]]]]><![CDATA[>b". The first section ends after "a]]" and the
    // next starts with ">b", so the parser joins the text back into "a]]>b" without the outer
    // section ending early.
    return text.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
}

QString cdata(const QString& value) {
    // The value is wrapped even when empty, which gives "<![CDATA[]]>".
    return "<![CDATA[" + cdata_safe(value) + "]]>";
}

QString escaped(const QString& value) {
    // toHtmlEscaped replaces <, >, & and the double quote. That covers element text and the
    // double-quoted values built by attribute.
    return value.toHtmlEscaped();
}

// The value in a CDATA section when it holds more than blanks, else as escaped text.
QString wrapped(const QString& value) {
    // The trimming only makes the choice and never changes the value. A value of blanks only is
    // escaped and kept as blanks, while " x " goes into CDATA with its spaces.
    return value.trimmed().isEmpty() ? escaped(value) : cdata(value);
}

// name="value" when the value is not empty, else nothing.
QString attribute(const QString& name, const QString& value) {
    // The spaces around the attribute come from the callers, so an empty value gives "<category
    // >", which is still well formed.
    return value.isEmpty() ? QString() : name + "=\"" + escaped(value) + "\"";
}

// Accumulates the document text line by line; text() returns everything added so far.
class Lines {
  public:
    void add(const QString& line) { text_ += line + kEol; }
    // The name and inner are written as given, so callers must pass inner already escaped or in a
    // CDATA section.
    void element(const QString& name, const QString& inner) {
        add("<" + name + ">" + inner + "</" + name + ">");
    }
    QString text() const { return text_; }

  private:
    QString text_;
};

// Opens the channel element and writes its heading children. The closing </channel> is left to
// display_document_text, so the items land inside the channel.
void add_channel_heading(Lines& lines, const TChannel& c) {
    lines.add("<channel>");
    lines.element("title", cdata(c.chnl_title));
    lines.element("description", cdata(c.chnl_description));
    lines.element("link", cdata(c.chnl_link));
    lines.add("<image>");
    // Without an image URL the image element is still written, but with only link, size and
    // description.
    if (!c.chnl_image_url.isEmpty()) {
        lines.element("url", wrapped(c.chnl_image_url));
        lines.element("title", wrapped(c.chnl_image_title));
    }
    // The image link repeats the channel's own link.
    lines.element("link", cdata(c.chnl_link));
    lines.element("width", escaped(c.chnl_image_width));
    lines.element("height", escaped(c.chnl_image_height));
    lines.element("description", cdata(c.chnl_image_description));
    lines.add("</image>");
    lines.element("pubDate", escaped(c.chnl_pubdate));
    lines.element("language", wrapped(c.chnl_language));
    lines.element("copyright", cdata(c.chnl_copyright));
    lines.element("managingEditor", wrapped(c.chnl_managingeditor));
    lines.element("webMaster", wrapped(c.chnl_webmaster));
    lines.element("lastBuildDate", escaped(c.chnl_lastBuildDate));
    // An empty domain drops the attribute but keeps the surrounding spaces.
    lines.add("<category " + attribute("domain", c.chnl_category_domain) + " >" +
              cdata(c.chnl_category) + "</category>");
    lines.element("generator", wrapped(c.chnl_generator));
    lines.element("docs", wrapped(c.chnl_docs));
    lines.element("ttl", wrapped(c.chnl_ttl));
    lines.element("rating", wrapped(c.chnl_rating));
    lines.add("<textInput>");
    lines.element("title", wrapped(c.chnl_textinput_title));
    lines.element("description", wrapped(c.chnl_textinput_description));
    lines.element("name", wrapped(c.chnl_textinput_name));
    lines.element("link", wrapped(c.chnl_textinput_link));
    lines.add("</textInput>");
}

// The item's channel image; the item records carry no image link, so that line is empty.
void add_item_channel_image(Lines& lines, const TItem& i) {
    // Without a channel image URL none of these elements is written, so they are either all
    // present or all absent.
    if (i.chnl_image_url.isEmpty())
        return;
    lines.element("item_chnl_image_title", cdata(i.chnl_image_title));
    lines.element("item_chnl_image_url", cdata(i.chnl_image_url));
    lines.element("item_chnl_image_link", cdata(QString()));
    lines.element("item_chnl_image_width", escaped(i.chnl_image_width));
    lines.element("item_chnl_image_height", escaped(i.chnl_image_height));
    lines.element("item_chnl_image_description", cdata(i.chnl_image_description));
}

// Writes one item element. The channel fields carried on the item record go under item_chnl_*
// names, apart from the item's own title and link.
void add_item(Lines& lines, const TItem& i) {
    lines.add("<item>");
    lines.element("title", cdata(i.item_title));
    lines.element("description", cdata(i.item_description));
    // The guid stands in for an empty link. With both empty, the item has no link element at all.
    if (!i.item_link.isEmpty())
        lines.element("link", cdata(i.item_link));
    else if (!i.item_guid.isEmpty())
        lines.element("link", cdata(i.item_guid));
    lines.element("pubDate", escaped(i.item_pubdate));
    lines.element("author", wrapped(i.item_author));
    lines.add("<category " + attribute("domain", i.item_category_domain) + " >" +
              wrapped(i.item_category) + "</category>");
    lines.element("comments", wrapped(i.item_comments));
    lines.element("item_chnl_title", cdata(i.chnl_title));
    add_item_channel_image(lines, i);
    lines.element("comments", wrapped(i.item_comments));
    lines.add("<source " + attribute("url", i.item_source_url) + ">" + wrapped(i.item_source) +
              "</source>");
    lines.add("</item>");
}

// unique_ptr deleters, so every early return in render_display_document frees the libxml2 and
// libxslt objects it holds.
struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XsltFree {
    void operator()(xsltStylesheet* sheet) const { xsltFreeStylesheet(sheet); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;
using XsltPtr = std::unique_ptr<xsltStylesheet, XsltFree>;

// No network, no entity substitution, no DTD loading; parse errors stay quiet.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Returns a null pointer when the file is missing or not well formed. QFile::encodeName turns the
// path into the local 8-bit file name bytes that xmlReadFile expects.
XmlDocPtr read_xml(const QString& path) {
    return XmlDocPtr(xmlReadFile(QFile::encodeName(path).constData(), nullptr, kParseOptions));
}

} // namespace

// Writes the XML declaration, the processing instruction naming GRANAT.XSL and the rss root. An
// empty item list still gives a well-formed document holding only the channel heading.
QString display_document_text(const TChannel& channel, const QList<TItem>& items) {
    Lines lines;
    lines.add("<?xml version =\"1.0\" encoding=\"UTF-8\"?>");
    lines.add("<?xml-stylesheet type=\"TEXT/XSL\" href=\"GRANAT.XSL\"?>");
    lines.add("<rss version =\"2.0\">");
    add_channel_heading(lines, channel);
    for (const TItem& item : items)
        add_item(lines, item);
    lines.add("</channel>");
    lines.add("</rss>");
    return lines.text();
}

QString display_document_path() {
    // The file name is fixed; is_display_document in display_pane.cpp recognises the document by
    // this name.
    return QDir(tmp_folder()).filePath(QStringLiteral("tmpdsp.xml"));
}

void zapisz_tmpdsp(const TChannel& channel, const QList<TItem>& items) {
    // QSaveFile writes to a temporary file and replaces tmpdsp.xml only on commit, so the old file
    // stays whole until then.
    QSaveFile file(display_document_path());
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcReader) << "cannot write the display document" << file.fileName()
                            << file.errorString();
        return;
    }
    // mid keeps at most the first kDisplayDocumentItems items and takes a shorter list whole. A
    // failed write makes the commit below fail.
    file.write(display_document_text(channel, items.mid(0, kDisplayDocumentItems)).toUtf8());
    if (!file.commit())
        qCWarning(lcReader) << "cannot write the display document" << file.fileName()
                            << file.errorString();
}

QString render_display_document(const QString& path, const QString& stylesheet) {
    // An empty stylesheet argument selects GRANAT.XSL through tmp_installation_file.
    const QString sheet_path =
        stylesheet.isEmpty() ? tmp_installation_file(QStringLiteral("GRANAT.XSL")) : stylesheet;
    XmlDocPtr sheet_doc = read_xml(sheet_path);
    if (!sheet_doc) {
        qCWarning(lcReader) << "cannot read the stylesheet" << sheet_path;
        return {};
    }
    // The stylesheet owns its document from here on.
    XsltPtr sheet(xsltParseStylesheetDoc(sheet_doc.get()));
    if (!sheet) {
        qCWarning(lcReader) << "cannot parse the stylesheet" << sheet_path;
        return {};
    }
    // Ownership is released only after the parse succeeded. From then on xsltFreeStylesheet frees
    // the document with the stylesheet, and keeping it here as well would free it twice.
    sheet_doc.release();
    // The display document is read with the same parse options as the stylesheet.
    XmlDocPtr doc = read_xml(path);
    if (!doc) {
        qCWarning(lcReader) << "cannot read the display document" << path;
        return {};
    }
    // No parameters are passed to the stylesheet.
    XmlDocPtr result(xsltApplyStylesheet(sheet.get(), doc.get(), nullptr));
    if (!result)
        return {};
    xmlChar* html = nullptr;
    int length = 0;
    // Returns 0 on success. The buffer is allocated by libxml2 and has to be released with
    // xmlFree, as done below.
    if (xsltSaveResultToString(&html, &length, result.get(), sheet.get()) != 0 || !html)
        return {};
    // Passing the length bounds the conversion to the serialized bytes, which are read as UTF-8.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(html), length);
    xmlFree(html);
    return text;
}

} // namespace newsvane
