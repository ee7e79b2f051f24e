/*
 * Turns RSS 2.0 channel and item elements, and the RDF items passed over by the RDF reader, into
 * TChannel and TItem records. read_rss_channel walks the channel's children once: each item child
 * is read whole by read_rss_item, and every other child fills a channel field or is parked in
 * ChannelFallbacks. While an item's children are read, Dublin Core, DCMI Terms and content-module
 * values collect in an ItemFallbacks. apply_fallbacks copies them in only after the walk, so an
 * item's own element wins whatever its position. One timestamp, taken per channel, is passed down
 * to every item.
 */
#include "feeds/family_readers.h"
#include "feeds/xml_nodes.h"

#include "integration/log.h"

#include <initializer_list>

namespace {

bool own_is(const xmlNode* node, const char* upper_local) {
    // Matches an element by its upper-case local name within the namespaces in rss_namespaces;
    // every own-element check of the RSS and RDF readers goes through here.
    return own_element_is(node, upper_local, rss_namespaces);
}

bool is_content_encoded(const xmlNode* node) {
    // Matched either by the prefixed name as written or by namespace plus local name, so the
    // element is also found under another prefix.
    return name_is(node, "CONTENT:ENCODED") || ns_name_is(node, content_ns, "ENCODED");
}

bool is_xhtml_body(const xmlNode* node) {
    return name_is(node, "XHTML:BODY") || ns_name_is(node, xhtml_ns, "BODY");
}

// The value of the first candidate that is not empty, when field is empty.
void fill_empty(QString& field, std::initializer_list<const QString*> candidates) {
    // The emptiness test comes before each copy, so the first non-empty candidate ends the loop;
    // an empty candidate is copied, but the next one is still tried. With content_encoded empty
    // and xhtml_body "x", the field becomes "" and then "x". When every candidate is empty the
    // field stays empty.
    for (const QString* candidate : candidates) {
        if (!field.isEmpty())
            return;
        field = *candidate;
    }
}

// isPermaLink as a boolean: true or false in any letter case, or a number (non-zero is true).
std::optional<bool> permalink_flag(const QString& value) {
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Any other text is tried as a whole integer: "0" gives false, "-3" gives true, and "yes" or
    // "1.5" give no value.
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

// Values found under other names (Dublin Core, DCMI Terms, content modules), used only
// where the item has none of its own.
struct ItemFallbacks {
    QString dc_title;
    QString dc_description;
    QString content_encoded;
    QString xhtml_body;
    QString dc_date;
    QString issued;
    QString created;
    QString modified;
    QString dc_creator;
    QString dc_subject;
    QString rdf_about;
    bool guid_is_link = false; // a guid with isPermaLink absent or true
};

void read_guid(const xmlNode* node, TItem& item, ItemFallbacks& fallbacks) {
    if (std::optional<QString> guid = element_text(node))
        item.item_guid = trim_controls(*guid);
    const std::optional<QString> flag_text = attribute(node, "isPermaLink");
    // Set before the attribute is read, so a guid without isPermaLink counts as a link for
    // apply_fallbacks.
    fallbacks.guid_is_link = true;
    if (!flag_text)
        return;
    if (const std::optional<bool> flag = permalink_flag(*flag_text))
        item.item_guidispermalink = *flag;
    else
        qCDebug(lcFeeds) << "unreadable isPermaLink value" << *flag_text;
    // An unreadable isPermaLink leaves item_guidispermalink at its earlier value (false after
    // reset_item unless an earlier guid of this item set it), and guid_is_link follows that value.
    fallbacks.guid_is_link = item.item_guidispermalink;
}

// Dublin Core and DCMI Terms elements of an item; false when the node is none of them.
bool read_item_dc(const xmlNode* node, ItemFallbacks& fallbacks) {
    // The first matching entry takes the node's text; Dublin Core names are tried before DCMI
    // Terms names.
    const std::pair<const char*, QString ItemFallbacks::*> dc[] = {
        {"TITLE", &ItemFallbacks::dc_title},     {"DESCRIPTION", &ItemFallbacks::dc_description},
        {"DATE", &ItemFallbacks::dc_date},       {"CREATOR", &ItemFallbacks::dc_creator},
        {"SUBJECT", &ItemFallbacks::dc_subject},
    };
    for (const auto& [name, field] : dc) {
        if (dc_is(node, name)) {
            take_text(node, fallbacks.*field);
            return true;
        }
    }
    const std::pair<const char*, QString ItemFallbacks::*> terms[] = {
        {"ISSUED", &ItemFallbacks::issued},
        {"CREATED", &ItemFallbacks::created},
        {"MODIFIED", &ItemFallbacks::modified},
    };
    for (const auto& [name, field] : terms) {
        if (dcterms_is(node, name)) {
            take_text(node, fallbacks.*field);
            return true;
        }
    }
    return false;
}

void read_item_child(const xmlNode* node, ItemDialect dialect, TItem& item,
                     ItemFallbacks& fallbacks) {
    // Own elements are tested first, in this order, and anything unrecognised ends in
    // read_item_dc. pubDate is read only in the rss dialect, so an RDF item's date comes solely
    // from the Dublin Core or DCMI Terms fallbacks.
    if (own_is(node, "TITLE"))
        take_text(node, item.item_title);
    else if (own_is(node, "DESCRIPTION"))
        take_markup(node, item.item_description);
    else if (own_is(node, "LINK")) {
        // A LINK without text leaves item_link unchanged; otherwise the control-trimmed text goes
        // through resolved_link with the node.
        if (std::optional<QString> link = element_text(node))
            item.item_link = resolved_link(node, trim_controls(*link));
    } else if (dialect == ItemDialect::rss && own_is(node, "PUBDATE"))
        take_text(node, item.item_pubdate);
    else if (own_is(node, "AUTHOR"))
        take_text(node, item.item_author);
    else if (own_is(node, "CATEGORY"))
        take_text(node, item.item_category);
    else if (own_is(node, "COMMENTS"))
        take_text(node, item.item_comments);
    else if (own_is(node, "SOURCE"))
        take_text(node, item.item_source);
    else if (own_is(node, "GUID"))
        read_guid(node, item, fallbacks);
    else if (is_content_encoded(node))
        take_markup(node, fallbacks.content_encoded);
    else if (is_xhtml_body(node))
        take_markup(node, fallbacks.xhtml_body);
    else
        read_item_dc(node, fallbacks);
}

void apply_fallbacks(TItem& item, const ItemFallbacks& f) {
    fill_empty(item.item_title, {&f.dc_title});
    // Description priority: the item's own description, then content:encoded, then the XHTML body,
    // then dc:description.
    fill_empty(item.item_description, {&f.content_encoded, &f.xhtml_body, &f.dc_description});
    // The date comes from dc:date, then issued, created and modified, in that order.
    fill_empty(item.item_pubdate, {&f.dc_date, &f.issued, &f.created, &f.modified});
    fill_empty(item.item_author, {&f.dc_creator});
    fill_empty(item.item_category, {&f.dc_subject});
    // rdf:about becomes the guid only when no guid element supplied one.
    fill_empty(item.item_guid, {&f.rdf_about});
    // This runs after the guid fallback, but guid_is_link is set only by read_guid, so rdf:about
    // alone never becomes the link. With a guid that counts as a link and no link element, the
    // guid text is copied.
    if (item.item_link.isEmpty() && f.guid_is_link)
        item.item_link = item.item_guid;
}

void read_image(const xmlNode* image, TChannel& channel) {
    for_each_element(image, [&](const xmlNode* node) {
        if (own_is(node, "URL"))
            take_text(node, channel.chnl_image_url);
        else if (own_is(node, "TITLE"))
            take_text(node, channel.chnl_image_title);
        else if (own_is(node, "LINK"))
            take_text(node, channel.chnl_image_link);
        else if (own_is(node, "WIDTH"))
            take_text(node, channel.chnl_image_width);
        else if (own_is(node, "HEIGHT"))
            take_text(node, channel.chnl_image_height);
        else if (own_is(node, "DESCRIPTION"))
            take_text(node, channel.chnl_image_description);
    });
}

// skipHours and skipDays: read only when the element carries the attribute named like
// its sub-element, and then from the first such sub-element.
void read_skip_rule(const xmlNode* node, const char* name, const char* upper_name, QString& field) {
    if (!attribute(node, name))
        return;
    if (const xmlNode* child = child_named(node, upper_name))
        take_text(child, field);
}

void read_cloud(const xmlNode* node, TChannel& channel) {
    take_attribute(node, "domain", channel.chnl_cloud_domain);
    take_attribute(node, "port", channel.chnl_cloud_port);
    take_attribute(node, "path", channel.chnl_cloud_path);
    take_attribute(node, "registerProcedure", channel.chnl_cloud_registerprocedure);
    take_attribute(node, "protocol", channel.chnl_cloud_protocol);
}

void read_text_input(const xmlNode* node, TChannel& channel) {
    take_attribute(node, "title", channel.chnl_textinput_title);
    take_attribute(node, "description", channel.chnl_textinput_description);
    take_attribute(node, "name", channel.chnl_textinput_name);
    take_attribute(node, "link", channel.chnl_textinput_link);
}

struct TextEntry {
    const char* name;
    QString TChannel::*field;
};

// The channel's plain text elements, each paired with the TChannel member its text goes to;
// read_channel_child tries this table before the elements that need their own handling.
const TextEntry channel_texts[] = {
    {"TITLE", &TChannel::chnl_title},         {"PUBDATE", &TChannel::chnl_pubdate},
    {"LANGUAGE", &TChannel::chnl_language},   {"COPYRIGHT", &TChannel::chnl_copyright},
    {"WEBMASTER", &TChannel::chnl_webmaster}, {"MANAGINGEDITOR", &TChannel::chnl_managingeditor},
    {"GENERATOR", &TChannel::chnl_generator}, {"LASTBUILDDATE", &TChannel::chnl_lastBuildDate},
    {"RATING", &TChannel::chnl_rating},       {"DOCS", &TChannel::chnl_docs},
};

void read_channel_child(const xmlNode* node, QList<TItem>& items, TChannel& channel,
                        ChannelFallbacks& fallbacks, const QDateTime& now) {
    if (own_is(node, "ITEM")) {
        // Items are appended in document order, each read whole by read_rss_item.
        items.append(read_rss_item(node, ItemDialect::rss, now));
        release_node(node);
        return;
    }
    for (const TextEntry& entry : channel_texts) {
        if (own_is(node, entry.name)) {
            take_text(node, channel.*entry.field);
            return;
        }
    }
    if (own_is(node, "LINK")) {
        if (std::optional<QString> link = element_text(node))
            channel.chnl_link = resolved_link(node, trim_controls(*link));
    } else if (own_is(node, "DESCRIPTION"))
        take_markup(node, channel.chnl_description);
    else if (own_is(node, "CATEGORY")) {
        take_text(node, channel.chnl_category);
        // A category fills both its text and its domain attribute.
        take_attribute(node, "domain", channel.chnl_category_domain);
    } else if (own_is(node, "CLOUD"))
        read_cloud(node, channel);
    else if (own_is(node, "TEXTINPUT"))
        read_text_input(node, channel);
    else if (own_is(node, "SKIPHOURS"))
        read_skip_rule(node, "hour", "HOUR", channel.chnl_skipHours_hour);
    else if (own_is(node, "SKIPDAYS"))
        read_skip_rule(node, "day", "DAY", channel.chnl_skipDays_day);
    else if (own_is(node, "IMAGE"))
        read_image(node, channel);
    else
        read_channel_dc(node, fallbacks);
}

} // namespace

QString trim_controls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code unit up to 0x20 is trimmed: space, tab, newlines and all C0 controls, but not
    // other Unicode spaces such as U+00A0. "\t x\n" gives "x", and a text made only of such units
    // gives an empty text.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

TItem read_rss_item(const xmlNode* item_node, ItemDialect dialect, const QDateTime& now) {
    TItem working;
    reset_item(working, now);
    ItemFallbacks fallbacks;
    // rdf:about is read only for RDF items, and only as the last fallback for the guid.
    if (dialect == ItemDialect::rdf) {
        if (const std::optional<QString> about = ns_attribute(item_node, rdf_ns, "about"))
            fallbacks.rdf_about = trim_controls(*about);
    }
    for_each_element(item_node, [&](const xmlNode* node) {
        read_item_child(node, dialect, working, fallbacks);
    });
    apply_fallbacks(working, fallbacks);
    // The filled record is returned as handed_on_item makes it, with the same timestamp.
    return handed_on_item(working, now);
}

void read_rss_channel(const xmlNode* channel_node, QList<TItem>& items, TChannel& channel) {
    // One timestamp for the whole channel, so reset_item gives every item the same default dates.
    const QDateTime now = QDateTime::currentDateTime();
    ChannelFallbacks fallbacks;
    for_each_element(channel_node, [&](const xmlNode* node) {
        read_channel_child(node, items, channel, fallbacks, now);
    });
    // Channel fallbacks are applied after all children have been read, so the channel's own
    // elements win whatever their position.
    apply_channel_fallbacks(channel, fallbacks);
}

void read_channel_image(const xmlNode* image, TChannel& channel) {
    read_image(image, channel);
}

bool rss_element_is(const xmlNode* node, const char* upper_local) {
    // Exposed for the RDF reader, so its element names are checked against the same
    // rss_namespaces.
    return own_is(node, upper_local);
}

bool read_channel_dc(const xmlNode* node, ChannelFallbacks& fallbacks) {
    // Dublin Core names are tried before DCMI Terms names; true means the node was stored in a
    // fallback, and false means it was none of them.
    const std::pair<const char*, QString ChannelFallbacks::*> dc[] = {
        {"TITLE", &ChannelFallbacks::dc_title},
        {"DESCRIPTION", &ChannelFallbacks::dc_description},
        {"DATE", &ChannelFallbacks::dc_date},
        {"CREATOR", &ChannelFallbacks::dc_creator},
        {"PUBLISHER", &ChannelFallbacks::dc_publisher},
        {"SUBJECT", &ChannelFallbacks::dc_subject},
        {"RIGHTS", &ChannelFallbacks::dc_rights},
        {"LANGUAGE", &ChannelFallbacks::dc_language},
    };
    for (const auto& [name, field] : dc) {
        if (dc_is(node, name)) {
            take_text(node, fallbacks.*field);
            return true;
        }
    }
    const std::pair<const char*, QString ChannelFallbacks::*> terms[] = {
        {"ISSUED", &ChannelFallbacks::issued},
        {"CREATED", &ChannelFallbacks::created},
        {"MODIFIED", &ChannelFallbacks::modified},
    };
    for (const auto& [name, field] : terms) {
        if (dcterms_is(node, name)) {
            take_text(node, fallbacks.*field);
            return true;
        }
    }
    return false;
}

void apply_channel_fallbacks(TChannel& channel, const ChannelFallbacks& f) {
    fill_empty(channel.chnl_title, {&f.dc_title});
    fill_empty(channel.chnl_description, {&f.dc_description});
    // modified is last in line for the publication date and is the only source for lastBuildDate.
    fill_empty(channel.chnl_pubdate, {&f.dc_date, &f.issued, &f.created, &f.modified});
    fill_empty(channel.chnl_lastBuildDate, {&f.modified});
    // dc:creator stands in for managingEditor and dc:publisher for webMaster.
    fill_empty(channel.chnl_managingeditor, {&f.dc_creator});
    fill_empty(channel.chnl_webmaster, {&f.dc_publisher});
    fill_empty(channel.chnl_category, {&f.dc_subject});
    fill_empty(channel.chnl_copyright, {&f.dc_rights});
    fill_empty(channel.chnl_language, {&f.dc_language});
}
