#pragma once

// Helpers the feed readers share to walk a libxml2 tree: name tests, attributes and text.

#include <QString>

#include <libxml/tree.h>

#include <optional>

inline constexpr const char* atom_ns = "http://www.w3.org/2005/Atom";
inline constexpr const char* atom03_ns = "http://purl.org/atom/ns#";
inline constexpr const char* rdf_ns = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr const char* rss10_ns = "http://purl.org/rss/1.0/";
inline constexpr const char* dc_ns = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* content_ns = "http://purl.org/rss/1.0/modules/content/";

// True when the node is an element whose name, with its prefix, equals upper_name
// once ASCII letters are upper-cased ("title", "Title" and "TITLE" all match "TITLE").
bool name_is(const xmlNode* node, const char* upper_name);

// True when the node is an element in namespace uri whose local name, upper-cased,
// equals upper_local, whatever prefix the document bound to that namespace.
bool ns_name_is(const xmlNode* node, const char* uri, const char* upper_local);

// name_is, or, when family_ns is given, ns_name_is of the name in that namespace:
// a family's own elements are recognised under any prefix bound to its namespace.
bool element_is(const xmlNode* node, const char* upper_name, const char* family_ns);

// The first child element of node for which name_is holds, or nullptr.
const xmlNode* child_named(const xmlNode* node, const char* upper_name);

// The value of the attribute with exactly this name and no namespace; nothing when absent.
std::optional<QString> attribute(const xmlNode* node, const char* name);

// The text of a libxml2 string (UTF-8).
inline QString xml_string(const xmlChar* text) {
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// Iterates over the element children of a node; f may release the child it is given.
template <typename F> void for_each_element(const xmlNode* node, F&& f) {
    const xmlNode* child = node->children;
    while (child != nullptr) {
        const xmlNode* next = child->next;
        if (child->type == XML_ELEMENT_NODE)
            f(child);
        child = next;
    }
}

// Unlinks and frees an element that has been read, so that a large document does not
// hold its whole tree and all its records at the same time.
void release_node(const xmlNode* node);
