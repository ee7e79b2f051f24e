/*
 * Reads an RSS 1.0 (RDF) document into items and one channel record. read_rdf walks the root's
 * children: the children of each channel element, and item elements placed directly under the
 * root, all go through read_rdf_entry. read_rdf_entry sorts each node by name into an item, a
 * channel field or a Dublin Core fallback, and the fallbacks fill only the channel fields that are
 * still empty once the walk ends.
 */
#include "feeds/family_readers.h"
#include "feeds/xml_nodes.h"

namespace {

// One node of the document or of its channel element.
void read_rdf_entry(const xmlNode* node, QList<TItem>& items, TChannel& channel,
                    ChannelFallbacks& fallbacks, const QDateTime& now) {
    if (rss_element_is(node, "ITEM")) {
        // The rdf dialect makes the item reader skip the item's own pubDate, so RDF item dates
        // come only from Dublin Core or DCMI Terms elements.
        items.append(read_rss_item(node, ItemDialect::rdf, now));
        release_node(node);
    } else if (rss_element_is(node, "TITLE"))
        take_text(node, channel.chnl_title);
    else if (rss_element_is(node, "DESCRIPTION"))
        take_markup(node, channel.chnl_description);
    else if (rss_element_is(node, "LINK")) {
        if (std::optional<QString> link = element_text(node))
            channel.chnl_link = resolved_link(node, trim_controls(*link));
    } else if (rss_element_is(node, "PUBDATE"))
        take_text(node, channel.chnl_pubdate);
    else if (rss_element_is(node, "IMAGE"))
        read_channel_image(node, channel);
    else
        read_channel_dc(node, fallbacks);
}

} // namespace

void read_rdf(const xmlNode* rdf_node, QList<TItem>& items, TChannel& channel) {
    // One timestamp for the whole document, so every item gets the same default dates.
    const QDateTime now = QDateTime::currentDateTime();
    ChannelFallbacks fallbacks;
    for_each_element(rdf_node, [&](const xmlNode* child) {
        if (rss_element_is(child, "CHANNEL")) {
            for_each_element(child, [&](const xmlNode* node) {
                read_rdf_entry(node, items, channel, fallbacks, now);
            });
        } else if (rss_element_is(child, "ITEM")) {
            read_rdf_entry(child, items, channel, fallbacks, now);
        }
    });
    // Applied after the walk, so the channel's own elements win whatever their position.
    apply_channel_fallbacks(channel, fallbacks);
}
