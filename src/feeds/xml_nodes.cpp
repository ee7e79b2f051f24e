#include "feeds/xml_nodes.h"

#include <cstring>

namespace {

char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares text with upper (already upper-cased) after upper-casing text's ASCII letters;
// returns the position in upper just past the match, or nullptr when they differ.
const char* match_upper(const char* text, const char* upper) {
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
    if (std::strcmp(reinterpret_cast<const char*>(node->ns->href), uri) != 0)
        return false;
    const char* rest = match_upper(reinterpret_cast<const char*>(node->name), upper_local);
    return rest != nullptr && *rest == '\0';
}

bool element_is(const xmlNode* node, const char* upper_name, const char* family_ns) {
    return name_is(node, upper_name) ||
           (family_ns != nullptr && ns_name_is(node, family_ns, upper_name));
}

const xmlNode* child_named(const xmlNode* node, const char* upper_name) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (name_is(child, upper_name))
            return child;
    }
    return nullptr;
}

std::optional<QString> attribute(const xmlNode* node, const char* name) {
    for (const xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns != nullptr ||
            std::strcmp(reinterpret_cast<const char*>(attr->name), name) != 0)
            continue;
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(attr));
        QString text = xml_string(value);
        xmlFree(value);
        return text;
    }
    return std::nullopt;
}

void release_node(const xmlNode* node) {
    // The tree belongs to the document being read, which is not const.
    auto* mutable_node = const_cast<xmlNode*>(node);
    xmlUnlinkNode(mutable_node);
    xmlFreeNode(mutable_node);
}
