/*
 * Reads feed documents with libxml2 and fills channel and item records from them. parse_feed_file
 * loads the file, sets the document URL to the feed address, picks a root with choose_root and
 * hands it to the reader for that family. is_feed_file runs a separate test of root and child
 * names on the same kind of load, and the downloader uses it to decide whether an answer holds a
 * feed. element_text and the take_* helpers give the readers element text with entity references
 * and CDATA resolved, and they overwrite a field only when there is text.
 */
#include "feeds/feed_reader.h"

#include "feeds/family_readers.h"
#include "feeds/feed_document.h"
#include "feeds/xml_nodes.h"

#include <libxml/HTMLparser.h>
#include <libxml/entities.h>

namespace {

bool is_rss_root(const xmlNode* node) {
    return name_is(node, "RSS");
}

bool is_rdf_root(const xmlNode* node) {
    return name_is(node, "RDF:RDF") || ns_name_is(node, rdf_ns, "RDF");
}

bool is_atom_root(const xmlNode* node) {
    return name_is(node, "FEED") || ns_name_is(node, atom_ns, "FEED") ||
           ns_name_is(node, atom03_ns, "FEED");
}

bool is_atom_title(const xmlNode* node) {
    return name_is(node, "TITLE") || ns_name_is(node, atom_ns, "TITLE") ||
           ns_name_is(node, atom03_ns, "TITLE");
}

// Looks at direct children only, and the test sees nodes of every type.
bool has_child(const xmlNode* node, bool (*test)(const xmlNode*)) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (test(child))
            return true;
    }
    return false;
}

bool is_channel(const xmlNode* node) {
    return name_is(node, "CHANNEL") || ns_name_is(node, rss10_ns, "CHANNEL");
}

struct ChosenRoot {
    FeedFamily family = FeedFamily::none;
    const xmlNode* node = nullptr;
};

ChosenRoot choose_root(const xmlDoc* doc) {
    ChosenRoot chosen;
    // Every top-level node is checked and later matches overwrite earlier ones, so the last
    // recognised root wins. For rss the node kept is its last CHANNEL child, and an rss root
    // without one chooses nothing.
    for (const xmlNode* child = doc->children; child != nullptr; child = child->next) {
        if (is_rss_root(child)) {
            for_each_element(child, [&](const xmlNode* grandchild) {
                if (name_is(grandchild, "CHANNEL"))
                    chosen = {FeedFamily::rss, grandchild};
            });
        } else if (is_rdf_root(child)) {
            chosen = {FeedFamily::rdf, child};
        } else if (is_atom_root(child)) {
            chosen = {FeedFamily::atom, child};
        }
    }
    return chosen;
}

// The replacement text of an entity reference: a declared internal entity, a predefined
// one, or an HTML entity that the document used without declaring it.
void append_entity(const xmlNode* ref, QString& text) {
    const xmlEntity* entity = xmlGetDocEntity(ref->doc, ref->name);
    // A declared internal entity contributes its stored content as it is, without further
    // expansion.
    if (entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
        text += xml_string(entity->content);
        return;
    }
    if (entity != nullptr)
        return; // external entities are never read
    // An undeclared name known to HTML gives its single code point, so an undeclared &nbsp; yields
    // U+00A0. Any other name stays as the literal text "&name;".
    if (const htmlEntityDesc* html = htmlEntityLookup(ref->name)) {
        text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&html->value), 1);
        return;
    }
    text += u'&' + xml_string(ref->name) + u';';
}

// The text of every text, CDATA and entity descendant, in document order.
void append_text_content(const xmlNode* node, QString& text) {
    // Comments, processing instructions and other node types add nothing. Element children
    // recurse.
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            text += xml_string(child->content);
            break;
        case XML_ENTITY_REF_NODE:
            append_entity(child, text);
            break;
        case XML_ELEMENT_NODE:
            append_text_content(child, text);
            break;
        default:
            break;
        }
    }
}

// The children of node written out as markup; CDATA sections give their content unchanged.
QString inner_markup(const xmlNode* node) {
    // Children are serialised without indentation or formatting. CDATA content goes in raw, so a
    // CDATA child holding "<b>x</b>" comes out as that markup rather than as a CDATA section.
    xmlBufferPtr buffer = xmlBufferCreate();
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_CDATA_SECTION_NODE)
            xmlBufferCat(buffer, child->content);
        else
            xmlNodeDump(buffer, node->doc, child, 0, 0);
    }
    QString text = xml_string(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
    return text;
}

bool has_element_child(const xmlNode* node) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            return true;
    }
    return false;
}

// The document's own address is where the feed came from, not the downloaded file's path.
void set_document_address(xmlDoc* doc, const QString& address) {
    // An empty address leaves the URL null, so nothing resolves against the downloaded file's
    // path.
    xmlFree(const_cast<xmlChar*>(doc->URL));
    doc->URL = nullptr;
    if (!address.isEmpty())
        doc->URL = xmlStrdup(reinterpret_cast<const xmlChar*>(address.toUtf8().constData()));
}

} // namespace

// Any value outside the listed cases also gives "none".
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

FeedFamily parse_feed_file(const QString& path, QList<TItem>& items, TChannel& channel,
                           const QString& address) {
    const XmlDocument doc = load_feed_document(path);
    // On a load failure, items and channel are left untouched and the result is none.
    if (doc == nullptr)
        return FeedFamily::none;
    set_document_address(doc.get(), address);
    const ChosenRoot chosen = choose_root(doc.get());
    switch (chosen.family) {
    case FeedFamily::rss:
        read_rss_channel(chosen.node, items, channel);
        break;
    case FeedFamily::rdf:
        read_rdf(chosen.node, items, channel);
        break;
    case FeedFamily::atom:
        read_atom_feed(chosen.node, items, channel);
        break;
    case FeedFamily::none:
        break;
    }
    return chosen.family;
}

bool is_feed_file(const QString& path) {
    const XmlDocument doc = load_feed_document(path);
    if (doc == nullptr)
        return false;
    // Unlike choose_root, any matching top-level root is enough, the channel child may be in the
    // RSS 1.0 namespace, and an atom root needs a title child.
    for (const xmlNode* child = doc->children; child != nullptr; child = child->next) {
        if ((is_rss_root(child) || is_rdf_root(child)) && has_child(child, is_channel))
            return true;
        if (is_atom_root(child) && has_child(child, is_atom_title))
            return true;
    }
    return false;
}

std::optional<QString> element_text(const xmlNode* element, MixedContent mixed) {
    if (element == nullptr || element->children == nullptr)
        return std::nullopt;
    const xmlNode* first = element->children;
    QString text;
    // Fast path: a lone text or CDATA child is taken as it is. <title>Hi <b>there</b></title>
    // gives "Hi there" as text_content and "Hi <b>there</b>" as inner_markup.
    if (first->next == nullptr &&
        (first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE))
        text = xml_string(first->content);
    else if (mixed == MixedContent::inner_markup && has_element_child(element))
        text = inner_markup(element);
    else
        append_text_content(element, text);
    // Only truly empty text gives nothing. Whitespace-only text is returned.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The field is left as it was for a null element or empty text, so a value set earlier survives.
void take_text(const xmlNode* element, QString& field) {
    if (std::optional<QString> text = element_text(element))
        field = std::move(*text);
}

void take_markup(const xmlNode* element, QString& field) {
    if (std::optional<QString> text = element_text(element, MixedContent::inner_markup))
        field = std::move(*text);
}

void take_attribute(const xmlNode* element, const char* name, QString& field) {
    if (std::optional<QString> value = attribute(element, name))
        field = std::move(*value);
}

// Starts from an item reset with now and copies only the parsed fields listed below from working.
// Every other field keeps its reset value.
TItem handed_on_item(const TItem& working, const QDateTime& now) {
    TItem item;
    reset_item(item, now);
    item.item_title = working.item_title;
    item.item_link = working.item_link;
    item.item_guidispermalink = working.item_guidispermalink;
    item.item_guid = working.item_guid;
    item.item_pubdate = working.item_pubdate;
    item.item_description = working.item_description;
    item.item_category = working.item_category;
    item.item_author = working.item_author;
    return item;
}
