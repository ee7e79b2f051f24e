#include "feeds/family_readers.h"
#include "feeds/xml_nodes.h"

namespace {

// One node of the document or of its channel element.
void read_rdf_entry(const xmlNode* node, QList<TItem>& items, TChannel& channel,
                    const QDateTime& now) {
    if (element_is(node, "ITEM", rss10_ns)) {
        items.append(read_rss_item(node, ItemDialect::rdf, now));
        release_node(node);
    } else if (element_is(node, "TITLE", rss10_ns))
        take_text(node, channel.chnl_title);
    else if (element_is(node, "DESCRIPTION", rss10_ns))
        take_markup(node, channel.chnl_description);
    else if (element_is(node, "LINK", rss10_ns))
        take_text(node, channel.chnl_link);
    else if (element_is(node, "PUBDATE", rss10_ns))
        take_text(node, channel.chnl_pubdate);
    else if (element_is(node, "IMAGE", rss10_ns))
        read_channel_image(node, channel, rss10_ns);
}

} // namespace

void read_rdf(const xmlNode* rdf_node, QList<TItem>& items, TChannel& channel) {
    const QDateTime now = QDateTime::currentDateTime();
    for_each_element(rdf_node, [&](const xmlNode* child) {
        if (element_is(child, "CHANNEL", rss10_ns)) {
            for_each_element(
                child, [&](const xmlNode* node) { read_rdf_entry(node, items, channel, now); });
        } else if (element_is(child, "ITEM", rss10_ns)) {
            read_rdf_entry(child, items, channel, now);
        }
    });
}
