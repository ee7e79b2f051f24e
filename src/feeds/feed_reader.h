#pragma once

#include "feeds/records.h"

#include <QList>
#include <QString>

#include <libxml/tree.h>

#include <optional>

// The feed families whose documents parse_feed_file reads.
enum class FeedFamily { none, rss, rdf, atom };

// "rss", "rdf", "atom" or "none".
QString feed_family_name(FeedFamily family);

// Reads the feed file at path: fills the fields of channel that the document supplies
// (the others keep their values) and appends its items to items in document order.
// A file that cannot be loaded, or is no feed, leaves both untouched. Returns the
// family that was read (none when nothing was read). Relative links resolve against
// xml:base and the address the feed was downloaded from, when it is given.
FeedFamily parse_feed_file(const QString& path, QList<TItem>& items, TChannel& channel,
                           const QString& address = {});

// True when the file loads and has an rss or rdf:RDF root with a channel child,
// or a feed root with a title child.
bool is_feed_file(const QString& path);

// What element_text makes of an element that holds child elements.
enum class MixedContent {
    text_content, // the text of all its descendants (titles and other plain values)
    inner_markup, // its children serialised as markup text (descriptions and content)
};

// The text of an element: character references resolved, CDATA taken unchanged.
// Nothing when the element has no content or the text is empty.
std::optional<QString> element_text(const xmlNode* element,
                                    MixedContent mixed = MixedContent::text_content);
