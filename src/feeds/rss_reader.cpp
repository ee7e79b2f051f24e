#include "feeds/family_readers.h"
#include "feeds/xml_nodes.h"

#include "integration/log.h"

namespace {

// A Dublin Core element: prefix dc, or any prefix bound to the Dublin Core namespace.
bool is_dc(const xmlNode* node, const char* upper_name, const char* upper_local) {
    return name_is(node, upper_name) || ns_name_is(node, dc_ns, upper_local);
}

bool is_content_encoded(const xmlNode* node) {
    return name_is(node, "CONTENT:ENCODED") || ns_name_is(node, content_ns, "ENCODED");
}

// isPermaLink as a boolean: true or false in any letter case, or a number (non-zero is true).
std::optional<bool> permalink_flag(const QString& value) {
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (ok)
        return number != 0;
    return std::nullopt;
}

void read_guid(const xmlNode* node, TItem& item) {
    if (std::optional<QString> guid = element_text(node))
        item.item_guid = trim_controls(*guid);
    const std::optional<QString> flag_text = attribute(node, "isPermaLink");
    if (!flag_text)
        return;
    if (const std::optional<bool> flag = permalink_flag(*flag_text))
        item.item_guidispermalink = *flag;
    else
        qCDebug(lcFeeds) << "unreadable isPermaLink value" << *flag_text;
}

// Values found under other names, used only where the item has none of its own.
struct ItemFallbacks {
    QString dc_date;
    QString dc_creator;
    QString content_encoded;
};

void read_item_child(const xmlNode* node, ItemDialect dialect, TItem& item,
                     ItemFallbacks& fallbacks) {
    const char* ns = dialect == ItemDialect::rdf ? rss10_ns : nullptr;
    if (element_is(node, "TITLE", ns))
        take_text(node, item.item_title);
    else if (element_is(node, "DESCRIPTION", ns))
        take_markup(node, item.item_description);
    else if (element_is(node, "LINK", ns)) {
        if (std::optional<QString> link = element_text(node))
            item.item_link = trim_controls(*link);
    } else if (dialect == ItemDialect::rss && name_is(node, "PUBDATE"))
        take_text(node, item.item_pubdate);
    else if (is_dc(node, "DC:DATE", "DATE"))
        take_text(node, fallbacks.dc_date);
    else if (element_is(node, "AUTHOR", ns))
        take_text(node, item.item_author);
    else if (is_dc(node, "DC:CREATOR", "CREATOR"))
        take_text(node, fallbacks.dc_creator);
    else if (element_is(node, "CATEGORY", ns))
        take_text(node, item.item_category);
    else if (element_is(node, "COMMENTS", ns))
        take_text(node, item.item_comments);
    else if (element_is(node, "SOURCE", ns))
        take_text(node, item.item_source);
    else if (element_is(node, "GUID", ns))
        read_guid(node, item);
    else if (dialect == ItemDialect::rss && is_content_encoded(node))
        take_markup(node, fallbacks.content_encoded);
}

void read_image(const xmlNode* image, TChannel& channel, const char* ns) {
    for_each_element(image, [&](const xmlNode* node) {
        if (element_is(node, "URL", ns))
            take_text(node, channel.chnl_image_url);
        else if (element_is(node, "TITLE", ns))
            take_text(node, channel.chnl_image_title);
        else if (element_is(node, "LINK", ns))
            take_text(node, channel.chnl_image_link);
        else if (element_is(node, "WIDTH", ns))
            take_text(node, channel.chnl_image_width);
        else if (element_is(node, "HEIGHT", ns))
            take_text(node, channel.chnl_image_height);
        else if (element_is(node, "DESCRIPTION", ns))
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

const TextEntry channel_texts[] = {
    {"TITLE", &TChannel::chnl_title},         {"LINK", &TChannel::chnl_link},
    {"PUBDATE", &TChannel::chnl_pubdate},     {"LANGUAGE", &TChannel::chnl_language},
    {"COPYRIGHT", &TChannel::chnl_copyright}, {"MANAGINGEDITOR", &TChannel::chnl_managingeditor},
    {"WEBMASTER", &TChannel::chnl_webmaster}, {"LASTBUILDDATE", &TChannel::chnl_lastBuildDate},
    {"GENERATOR", &TChannel::chnl_generator}, {"DOCS", &TChannel::chnl_docs},
    {"RATING", &TChannel::chnl_rating},
};

void read_channel_child(const xmlNode* node, QList<TItem>& items, TChannel& channel,
                        const QDateTime& now) {
    if (name_is(node, "ITEM")) {
        items.append(read_rss_item(node, ItemDialect::rss, now));
        release_node(node);
        return;
    }
    for (const TextEntry& entry : channel_texts) {
        if (name_is(node, entry.name)) {
            take_text(node, channel.*entry.field);
            return;
        }
    }
    if (name_is(node, "DESCRIPTION"))
        take_markup(node, channel.chnl_description);
    else if (name_is(node, "CATEGORY")) {
        take_text(node, channel.chnl_category);
        take_attribute(node, "domain", channel.chnl_category_domain);
    } else if (name_is(node, "CLOUD"))
        read_cloud(node, channel);
    else if (name_is(node, "TEXTINPUT"))
        read_text_input(node, channel);
    else if (name_is(node, "SKIPHOURS"))
        read_skip_rule(node, "hour", "HOUR", channel.chnl_skipHours_hour);
    else if (name_is(node, "SKIPDAYS"))
        read_skip_rule(node, "day", "DAY", channel.chnl_skipDays_day);
    else if (name_is(node, "IMAGE"))
        read_image(node, channel, nullptr);
}

} // namespace

QString trim_controls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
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
    for_each_element(item_node, [&](const xmlNode* node) {
        read_item_child(node, dialect, working, fallbacks);
    });
    if (working.item_pubdate.isEmpty())
        working.item_pubdate = fallbacks.dc_date;
    if (working.item_author.isEmpty())
        working.item_author = fallbacks.dc_creator;
    if (working.item_description.isEmpty())
        working.item_description = fallbacks.content_encoded;
    return handed_on_item(working, now);
}

void read_rss_channel(const xmlNode* channel_node, QList<TItem>& items, TChannel& channel) {
    const QDateTime now = QDateTime::currentDateTime();
    for_each_element(channel_node,
                     [&](const xmlNode* node) { read_channel_child(node, items, channel, now); });
}

// Shared with the RDF reader: an image element's sub-elements.
void read_channel_image(const xmlNode* image, TChannel& channel, const char* ns) {
    read_image(image, channel, ns);
}
