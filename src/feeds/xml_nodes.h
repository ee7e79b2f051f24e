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
inline constexpr const char* dcterms_ns = "http://purl.org/dc/terms/";
inline constexpr const char* xhtml_ns = "http://www.w3.org/1999/xhtml";

// The namespaces of RSS's own elements (RSS 0.90, 1.0 and the 2.0 variants that have one);
// nullptr ends the list.
inline constexpr const char* rss_namespaces[] = {"http://purl.org/rss/1.0/",
                                                 "http://my.netscape.com/rdf/simple/0.9/",
                                                 "http://backend.userland.com/rss2",
                                                 "http://backend.userland.com/rss",
                                                 "http://blogs.law.harvard.edu/tech/rss",
                                                 nullptr};
// The namespaces of Atom 1.0 and 0.3.
inline constexpr const char* atom_namespaces[] = {atom_ns, atom03_ns, nullptr};

// True when the node is an element whose name, with its prefix, equals upper_name
// once ASCII letters are upper-cased ("title", "Title" and "TITLE" all match "TITLE").
bool name_is(const xmlNode* node, const char* upper_name);

// True when the node is an element in namespace uri whose local name, upper-cased,
// equals upper_local, whatever prefix the document bound to that namespace.
bool ns_name_is(const xmlNode* node, const char* uri, const char* upper_local);

// name_is, or, when family_ns is given, ns_name_is of the name in that namespace:
// a family's own elements are recognised under any prefix bound to its namespace.
bool element_is(const xmlNode* node, const char* upper_name, const char* family_ns);

// True when the node is an element named upper_local (upper-cased) that belongs to the
// family whose namespaces are listed: it has no namespace or one of those. An element of
// another vocabulary that shares the local name (media:title, a foreign default
// namespace) is not the family's own.
bool own_element_is(const xmlNode* node, const char* upper_local, const char* const* namespaces);

// A Dublin Core element (or a DCMI Terms one): in the namespace, or written with the prefix
// dc (dcterms) whatever it is bound to.
bool dc_is(const xmlNode* node, const char* upper_local);
bool dcterms_is(const xmlNode* node, const char* upper_local);

// The first child element of node for which name_is holds, or nullptr.
const xmlNode* child_named(const xmlNode* node, const char* upper_name);

// The value of the attribute with exactly this name and no namespace; nothing when absent.
std::optional<QString> attribute(const xmlNode* node, const char* name);
// The value of the attribute with this name in the namespace ns_href; nothing when absent.
std::optional<QString> ns_attribute(const xmlNode* node, const char* ns_href, const char* name);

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

// The link resolved against the node's base address (xml:base attributes and the
// document's address); unchanged when it is absolute or there is no base.
QString resolved_link(const xmlNode* node, const QString& link);

// Unlinks and frees an element that has been read, so that a large document does not
// hold its whole tree and all its records at the same time.
void release_node(const xmlNode* node);
