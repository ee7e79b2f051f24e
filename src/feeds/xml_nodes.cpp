/*
 * Element names are tested case-insensitively over ASCII by matching them against patterns the
 * caller has already upper-cased, either as written (prefix and local name) or by exact namespace
 * URI plus local name. Attribute reads and link resolution take ownership of the strings libxml2
 * allocates and free them before returning Qt text. release_node pairs with for_each_element,
 * which reads the next sibling before calling its callback, so a reader can free each element once
 * it has been handled.
 */
#include "feeds/xml_nodes.h"

#include <libxml/uri.h>

#include <cstring>

namespace {

// Only ASCII letters change, so UTF-8 bytes of other letters must match exactly.
char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares text with upper (already upper-cased) after upper-casing text's ASCII letters;
// returns the position in upper just past the match, or nullptr when they differ.
const char* match_upper(const char* text, const char* upper) {
    // The loop stops at the end of text, so upper may run on; callers check what the returned
    // pointer shows, e.g. text "dc" against "DC:TITLE" returns a pointer to ":TITLE".
    for (; *text != '\0'; ++text, ++upper) {
        if (*upper == '\0' || ascii_upper(*text) != *upper)
            return nullptr;
    }
    return upper;
}

} // namespace

bool name_is(const xmlNode* node, const char* upper_name) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return false;
    const char* rest = upper_name;
    // A prefixed element must match "PREFIX:LOCAL" in full, while an unprefixed one compares its
    // bare name; "TITLE" therefore never matches dc:title.
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        rest = match_upper(reinterpret_cast<const char*>(node->ns->prefix), rest);
        if (rest == nullptr || *rest != ':')
            return false;
        ++rest;
    }
    rest = match_upper(reinterpret_cast<const char*>(node->name), rest);
    return rest != nullptr && *rest == '\0';
}

bool ns_name_is(const xmlNode* node, const char* uri, const char* upper_local) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE || node->ns == nullptr ||
        node->ns->href == nullptr)
        return false;
    // The namespace URI is compared byte for byte and case-sensitively, unlike the local name.
    if (std::strcmp(reinterpret_cast<const char*>(node->ns->href), uri) != 0)
        return false;
    const char* rest = match_upper(reinterpret_cast<const char*>(node->name), upper_local);
    return rest != nullptr && *rest == '\0';
}

bool element_is(const xmlNode* node, const char* upper_name, const char* family_ns) {
    return name_is(node, upper_name) ||
           (family_ns != nullptr && ns_name_is(node, family_ns, upper_name));
}

bool own_element_is(const xmlNode* node, const char* upper_local, const char* const* namespaces) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return false;
    const char* rest = match_upper(reinterpret_cast<const char*>(node->name), upper_local);
    if (rest == nullptr || *rest != '\0')
        return false;
    // An element without a namespace counts as the family's own.
    if (node->ns == nullptr || node->ns->href == nullptr)
        return true;
    // The list must end with nullptr, as rss_namespaces and atom_namespaces do.
    for (const char* const* uri = namespaces; *uri != nullptr; ++uri) {
        if (std::strcmp(reinterpret_cast<const char*>(node->ns->href), *uri) == 0)
            return true;
    }
    return false;
}

namespace {

bool prefixed_is(const xmlNode* node, const char* upper_prefix, const char* upper_local) {
    if (node == nullptr || node->type != XML_ELEMENT_NODE || node->ns == nullptr ||
        node->ns->prefix == nullptr)
        return false;
    const char* rest = match_upper(reinterpret_cast<const char*>(node->ns->prefix), upper_prefix);
    if (rest == nullptr || *rest != '\0')
        return false;
    rest = match_upper(reinterpret_cast<const char*>(node->name), upper_local);
    return rest != nullptr && *rest == '\0';
}

} // namespace

bool dc_is(const xmlNode* node, const char* upper_local) {
    // The literal prefix test also matches a dc: element whose prefix is bound to some other URI.
    return ns_name_is(node, dc_ns, upper_local) || prefixed_is(node, "DC", upper_local);
}

bool dcterms_is(const xmlNode* node, const char* upper_local) {
    return ns_name_is(node, dcterms_ns, upper_local) || prefixed_is(node, "DCTERMS", upper_local);
}

const xmlNode* child_named(const xmlNode* node, const char* upper_name) {
    // Only direct children are searched, and the first match in document order wins.
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (name_is(child, upper_name))
            return child;
    }
    return nullptr;
}

namespace {

// The text of a string libxml2 handed over, which is then freed.
std::optional<QString> take_xml_string(xmlChar* value) {
    if (value == nullptr)
        return std::nullopt;
    QString text = xml_string(value);
    xmlFree(value);
    return text;
}

const xmlChar* xml_name(const char* name) {
    return reinterpret_cast<const xmlChar*>(name);
}

} // namespace

std::optional<QString> attribute(const xmlNode* node, const char* name) {
    // The returned copy belongs to the caller; take_xml_string frees it.
    return take_xml_string(xmlGetNoNsProp(node, xml_name(name)));
}

std::optional<QString> ns_attribute(const xmlNode* node, const char* ns_href, const char* name) {
    return take_xml_string(xmlGetNsProp(node, xml_name(name), xml_name(ns_href)));
}

namespace {

// True when the link names its scheme ("http:", "mailto:"), so no base changes it.
bool is_absolute(const QString& link) {
    // The scheme must start with a letter and may continue with letters, digits, '+', '-' or '.',
    // so "/a:b", "2x:y" and ":x" are all relative.
    const qsizetype colon = link.indexOf(u':');
    if (colon <= 0)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const char16_t c = link.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

} // namespace

QString resolved_link(const xmlNode* node, const QString& link) {
    if (link.isEmpty() || is_absolute(link))
        return link;
    // The base is an allocated string and is freed once the URI has been built.
    xmlChar* base = xmlNodeGetBase(node->doc, node);
    if (base == nullptr)
        return link;
    const QByteArray relative = link.toUtf8();
    xmlChar* built = xmlBuildURI(reinterpret_cast<const xmlChar*>(relative.constData()), base);
    xmlFree(base);
    // When libxml2 cannot combine the two, the link is kept as given.
    if (built == nullptr)
        return link;
    QString result = xml_string(built);
    xmlFree(built);
    return result;
}

void release_node(const xmlNode* node) {
    // The tree belongs to the document being read, which is not const.
    auto* mutable_node = const_cast<xmlNode*>(node);
    // Unlinking first keeps the parent's child list consistent before the node's memory goes.
    xmlUnlinkNode(mutable_node);
    xmlFreeNode(mutable_node);
}
