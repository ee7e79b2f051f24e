#pragma once

// The readers of the three feed families, run by parse_feed_file on the node that
// root detection chose. Each fills the channel fields its document supplies and
// appends the items in document order.

#include "feeds/feed_reader.h"
#include "feeds/records.h"

#include <QList>

#include <optional>

#include <libxml/tree.h>

// An RSS 0.9x / 2.0 channel element.
void read_rss_channel(const xmlNode* channel_node, QList<TItem>& items, TChannel& channel);

// An rdf:RDF element (RSS 0.90 and 1.0).
void read_rdf(const xmlNode* rdf_node, QList<TItem>& items, TChannel& channel);

// An Atom feed element.
void read_atom_feed(const xmlNode* feed_node, QList<TItem>& items, TChannel& channel);

// The two item dialects of the RSS item reader: RSS 0.9x / 2.0 items take their date
// from pubDate (dc:date when it is absent), RDF items from dc:date alone.
enum class ItemDialect { rss, rdf };
// Reads one item element of either dialect into a new item.
// now is the time the new item's dates are reset to.
TItem read_rss_item(const xmlNode* item_node, ItemDialect dialect, const QDateTime& now);

// Reads the sub-elements of an image element into the channel's image fields.
void read_channel_image(const xmlNode* image, TChannel& channel);

// True when the node is RSS's own element of that name (no namespace or an RSS one).
bool rss_element_is(const xmlNode* node, const char* upper_local);

// Channel values found in Dublin Core and DCMI Terms elements, used only where the
// channel has none of its own.
struct ChannelFallbacks {
    QString dc_title;
    QString dc_description;
    QString dc_date;
    QString dc_creator;
    QString dc_publisher;
    QString dc_subject;
    QString dc_rights;
    QString dc_language;
    QString issued;
    QString created;
    QString modified;
};
// Reads a Dublin Core or DCMI Terms element of a channel; false when the node is none.
bool read_channel_dc(const xmlNode* node, ChannelFallbacks& fallbacks);
// Fills the empty channel fields from what the fallbacks hold.
void apply_channel_fallbacks(TChannel& channel, const ChannelFallbacks& fallbacks);

// Leading and trailing spaces and control characters removed.
QString trim_controls(const QString& text);

// Sets field to the element's text when it has one; otherwise leaves it as it was.
void take_text(const xmlNode* element, QString& field);
// As take_text, for descriptions and content: child elements are kept as markup text.
void take_markup(const xmlNode* element, QString& field);
// Sets field to the attribute's value when the attribute is present.
void take_attribute(const xmlNode* element, const char* name, QString& field);
// A new reset item carrying the eight values the readers hand on.
TItem handed_on_item(const TItem& working, const QDateTime& now);
