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

// The document of the file at path, or nullptr when there is none to read: an empty path,
// a missing, empty or oversized file, or a file that is not XML even in recovery mode.
// No network access, no external entities, no DTD loading. A document that is not
// well-formed is read in libxml2's recovery mode; one declared (or defaulting to) UTF-8
// whose bytes are not valid UTF-8 is read as windows-1250.
XmlDocument load_feed_document(const QString& path);
