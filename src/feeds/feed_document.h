#pragma once

// Loading a feed file into a libxml2 document tree, safely and as far as it can be read.

#include <QString>

#include <libxml/tree.h>

#include <memory>

struct XmlDocumentFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocumentFree>;

// Files larger than this are refused unread.
inline constexpr qint64 max_feed_file_size = 64 * 1024 * 1024;

// The parser stops after this many items (RSS item, Atom entry): the first
// ones in document order are read, and a huge feed costs no more memory.
inline constexpr int max_feed_items = 10000;

// The document of the file at path, or nullptr when there is none to read: an empty path,
// a missing, empty or oversized file, or a file that is not XML even in recovery mode.
// No network access, no external entities, no DTD loading. The encoding is read as browsers
// read it: a byte-order mark wins over the declaration, a declaration of ISO-8859-1,
// Latin-1 or US-ASCII means windows-1252, and a document declared (or defaulting to) UTF-8
// whose bytes are not valid UTF-8 is read as windows-1250. Characters XML does not allow
// (NUL and other controls) are dropped after decoding. A document that is not well-formed
// has its HTML entities repaired and is then read in libxml2's recovery mode.
XmlDocument load_feed_document(const QString& path);
