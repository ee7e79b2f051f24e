#include "feeds/family_readers.h"
#include "feeds/xml_nodes.h"

#include <QByteArray>

namespace {

constexpr const char* xhtml_namespaces[] = {xhtml_ns, nullptr};

// Atom's own elements: no namespace, or the namespace of Atom 1.0 or 0.3 under any prefix.
bool atom_is(const xmlNode* node, const char* upper_name) {
    return own_element_is(node, upper_name, atom_namespaces);
}

// The links of a feed or an entry, sorted by what they point at.
struct AtomLinks {
    std::optional<QString> alternate; // rel="alternate", or no rel at all
    std::optional<QString> self;      // rel="self"
    std::optional<QString> last;      // the last link with an href, whatever its rel
};

void collect_link(const xmlNode* node, AtomLinks& links) {
    std::optional<QString> href = attribute(node, "href");
    if (!href)
        return;
    href = resolved_link(node, trim_controls(*href));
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

// An author or contributor as "Name (e-mail)", or whichever of the two is there.
void read_person(const xmlNode* person, QString& field) {
    QString name;
    QString email;
    for_each_element(person, [&](const xmlNode* node) {
        if (atom_is(node, "NAME"))
            take_text(node, name);
        else if (atom_is(node, "EMAIL"))
            take_text(node, email);
    });
    name = name.trimmed();
    email = email.trimmed();
    if (!name.isEmpty() && !email.isEmpty())
        field = name + QStringLiteral(" (") + email + u')';
    else if (!name.isEmpty() || !email.isEmpty())
        field = name + email;
}

// The content of an Atom 0.3 element written with mode="base64", as UTF-8 text.
void take_base64(const xmlNode* node, QString& field) {
    if (std::optional<QString> text = element_text(node)) {
        const QByteArray decoded = QByteArray::fromBase64(text->toLatin1());
        if (!decoded.isEmpty())
            field = QString::fromUtf8(decoded);
    }
}

// A text construct: xhtml content without its wrapping div, base64 decoded, anything
// else as its text (escaped markup arrives as text with tags).
void take_content(const xmlNode* node, QString& field) {
    const QString type = attribute(node, "type").value_or(QString()).trimmed().toLower();
    const QString mode = attribute(node, "mode").value_or(QString()).trimmed().toLower();
    if (mode == QLatin1String("base64")) {
        take_base64(node, field);
        return;
    }
    if (type == QLatin1String("xhtml")) {
        for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
            if (own_element_is(child, "DIV", xhtml_namespaces)) {
                take_markup(child, field);
                return;
            }
        }
    }
    take_markup(node, field);
}

// The first category's term, else its label.
void read_category(const xmlNode* node, QString& field) {
    if (!field.isEmpty())
        return;
    const QString term = attribute(node, "term").value_or(QString()).trimmed();
    field = term.isEmpty() ? attribute(node, "label").value_or(QString()).trimmed() : term;
}

// Values found under other names, used only where the entry has none of its own.
struct EntryFallbacks {
    QString summary;
    QString modified;
    QString published;
    QString issued;
    QString created;
};

bool read_entry_date(const xmlNode* node, TItem& item, EntryFallbacks& fallbacks) {
    const std::pair<const char*, QString*> dates[] = {
        {"UPDATED", &item.item_pubdate},     {"MODIFIED", &fallbacks.modified},
        {"PUBLISHED", &fallbacks.published}, {"ISSUED", &fallbacks.issued},
        {"CREATED", &fallbacks.created},
    };
    for (const auto& [name, field] : dates) {
        if (atom_is(node, name)) {
            take_text(node, *field);
            return true;
        }
    }
    return false;
}

void read_entry_child(const xmlNode* node, TItem& item, AtomLinks& links,
                      EntryFallbacks& fallbacks) {
    if (atom_is(node, "TITLE"))
        take_text(node, item.item_title);
    else if (atom_is(node, "CONTENT"))
        take_content(node, item.item_description);
    else if (atom_is(node, "SUMMARY"))
        take_content(node, fallbacks.summary);
    else if (atom_is(node, "LINK"))
        collect_link(node, links);
    else if (read_entry_date(node, item, fallbacks))
        return;
    else if (atom_is(node, "AUTHOR"))
        read_person(node, item.item_author);
    else if (atom_is(node, "CATEGORY"))
        read_category(node, item.item_category);
    else if (atom_is(node, "ID")) {
        if (std::optional<QString> id = element_text(node))
            item.item_guid = trim_controls(*id);
    }
}

TItem read_entry(const xmlNode* entry, const QDateTime& now) {
    TItem working;
    reset_item(working, now);
    AtomLinks links;
    EntryFallbacks f;
    for_each_element(entry,
                     [&](const xmlNode* node) { read_entry_child(node, working, links, f); });
    if (links.alternate)
        working.item_link = *links.alternate;
    else if (links.last)
        working.item_link = *links.last;
    if (working.item_description.isEmpty())
        working.item_description = f.summary;
    for (const QString* date : {&f.modified, &f.published, &f.issued, &f.created}) {
        if (working.item_pubdate.isEmpty())
            working.item_pubdate = *date;
    }
    return handed_on_item(working, now);
}

// Feed-level elements besides entries and links; false when the node is none of them.
bool read_feed_value(const xmlNode* node, TChannel& channel, QString& modified) {
    const std::pair<const char*, QString*> texts[] = {
        {"TITLE", &channel.chnl_title},
        {"UPDATED", &channel.chnl_pubdate},
        {"MODIFIED", &modified},
        {"ICON", &channel.chnl_image_url},
        {"RIGHTS", &channel.chnl_copyright},
        {"COPYRIGHT", &channel.chnl_copyright},
        {"GENERATOR", &channel.chnl_generator},
    };
    for (const auto& [name, field] : texts) {
        if (atom_is(node, name)) {
            take_text(node, *field);
            return true;
        }
    }
    if (atom_is(node, "SUBTITLE") || atom_is(node, "TAGLINE"))
        take_content(node, channel.chnl_description);
    else if (atom_is(node, "LOGO")) {
        if (channel.chnl_image_url.isEmpty())
            take_text(node, channel.chnl_image_url);
    } else if (atom_is(node, "AUTHOR"))
        read_person(node, channel.chnl_managingeditor);
    else
        return false;
    return true;
}

// The language the feed element declares with xml:lang.
void read_feed_language(const xmlNode* feed_node, TChannel& channel) {
    xmlChar* lang = xmlNodeGetLang(feed_node);
    if (lang == nullptr)
        return;
    const QString text = xml_string(lang).trimmed();
    xmlFree(lang);
    if (!text.isEmpty())
        channel.chnl_language = text;
}

} // namespace

void read_atom_feed(const xmlNode* feed_node, QList<TItem>& items, TChannel& channel) {
    const QDateTime now = QDateTime::currentDateTime();
    AtomLinks links;
    QString modified;
    read_feed_language(feed_node, channel);
    for_each_element(feed_node, [&](const xmlNode* node) {
        if (atom_is(node, "ENTRY")) {
            items.append(read_entry(node, now));
            release_node(node);
        } else if (atom_is(node, "LINK"))
            collect_link(node, links);
        else
            read_feed_value(node, channel, modified);
    });
    apply_feed_link(links, channel);
    if (channel.chnl_pubdate.isEmpty())
        channel.chnl_pubdate = modified;
}
