#include "feeds/family_readers.h"
#include "feeds/xml_nodes.h"

namespace {

// Atom elements: unprefixed names, or any prefix bound to an Atom namespace.
bool atom_is(const xmlNode* node, const char* upper_name) {
    return element_is(node, upper_name, atom_ns) || ns_name_is(node, atom03_ns, upper_name);
}

// The links of a feed or an entry, sorted by what they point at.
struct AtomLinks {
    std::optional<QString> alternate; // rel="alternate", or no rel at all
    std::optional<QString> self;      // rel="self"
    std::optional<QString> last;      // the last link with an href, whatever its rel
};

void collect_link(const xmlNode* node, AtomLinks& links) {
    const std::optional<QString> href = attribute(node, "href");
    if (!href)
        return;
    links.last = href;
    const std::optional<QString> rel = attribute(node, "rel");
    if (!rel || rel->trimmed().compare(QLatin1String("alternate"), Qt::CaseInsensitive) == 0) {
        if (!links.alternate)
            links.alternate = href;
    } else if (rel->trimmed().compare(QLatin1String("self"), Qt::CaseInsensitive) == 0) {
        if (!links.self)
            links.self = href;
    }
}

// The link of a feed: its alternate address, else its own (self) address.
void apply_feed_link(const AtomLinks& links, TChannel& channel) {
    if (links.alternate)
        channel.chnl_link = *links.alternate;
    else if (links.self)
        channel.chnl_link = *links.self;
}

void read_author_name(const xmlNode* author, QString& field) {
    for_each_element(author, [&](const xmlNode* node) {
        if (atom_is(node, "NAME"))
            take_text(node, field);
    });
}

// Values found under other names, used only where the entry has none of its own.
struct EntryFallbacks {
    QString summary;
    QString published;
};

void read_entry_child(const xmlNode* node, TItem& item, AtomLinks& links,
                      EntryFallbacks& fallbacks) {
    if (atom_is(node, "TITLE"))
        take_text(node, item.item_title);
    else if (atom_is(node, "CONTENT"))
        take_markup(node, item.item_description);
    else if (atom_is(node, "SUMMARY"))
        take_markup(node, fallbacks.summary);
    else if (atom_is(node, "LINK"))
        collect_link(node, links);
    else if (atom_is(node, "UPDATED"))
        take_text(node, item.item_pubdate);
    else if (atom_is(node, "PUBLISHED"))
        take_text(node, fallbacks.published);
    else if (atom_is(node, "AUTHOR"))
        read_author_name(node, item.item_author);
    else if (atom_is(node, "ID")) {
        if (std::optional<QString> id = element_text(node))
            item.item_guid = trim_controls(*id);
    }
}

TItem read_entry(const xmlNode* entry, const QDateTime& now) {
    TItem working;
    reset_item(working, now);
    AtomLinks links;
    EntryFallbacks fallbacks;
    for_each_element(
        entry, [&](const xmlNode* node) { read_entry_child(node, working, links, fallbacks); });
    if (links.alternate)
        working.item_link = *links.alternate;
    else if (links.last)
        working.item_link = *links.last;
    if (working.item_description.isEmpty())
        working.item_description = fallbacks.summary;
    if (working.item_pubdate.isEmpty())
        working.item_pubdate = fallbacks.published;
    return handed_on_item(working, now);
}

} // namespace

void read_atom_feed(const xmlNode* feed_node, QList<TItem>& items, TChannel& channel) {
    const QDateTime now = QDateTime::currentDateTime();
    AtomLinks links;
    for_each_element(feed_node, [&](const xmlNode* node) {
        if (atom_is(node, "ENTRY")) {
            items.append(read_entry(node, now));
            release_node(node);
        } else if (atom_is(node, "TITLE"))
            take_text(node, channel.chnl_title);
        else if (atom_is(node, "SUBTITLE"))
            take_markup(node, channel.chnl_description);
        else if (atom_is(node, "LINK"))
            collect_link(node, links);
        else if (atom_is(node, "UPDATED"))
            take_text(node, channel.chnl_pubdate);
        else if (atom_is(node, "ICON"))
            take_text(node, channel.chnl_image_url);
    });
    apply_feed_link(links, channel);
}
