/*
 * Turns the catalog XML into tree rows. parse_catalog_file loads the document, takes the last
 * top-level catalog element and hands each entry child to read_entry. read_entry starts from
 * fresh_entry and, for each child element whose upper-cased name is a key of field_setters, passes
 * that element's text to the matching setter; any other element is ignored. An unreadable integer
 * or kanal_uakt_last throws BadCatalogValue out of the loop, and parse_catalog_file turns that
 * into nothing, refusing the whole document, while an unreadable kanal_del_last only keeps its
 * default.
 */
#include "wizard/catalog_file.h"

#include "feeds/feed_document.h"
#include "feeds/feed_reader.h"
#include "feeds/xml_nodes.h"
#include "integration/log.h"

#include <QStringList>

#include <functional>
#include <map>

namespace newsvane {

namespace {

// Thrown inside the parse when a value must abort the whole document.
struct BadCatalogValue {
    // The upper-cased name of the element whose text could not be read; it is only logged.
    QString element;
};

int integer_value(const QString& element, const QString& text) {
    bool ok = false;
    // The text is trimmed first, so " 42 " gives 42, while "4x" or an empty text fails and throws
    // instead of leaving the field at 0.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw BadCatalogValue{element};
    return value;
}

using FieldSetter = std::function<void(TKanalTree&, const QString& name, const QString& text)>;

// One lambda serves every int column through a pointer to member:
// int_field(&TKanalTree::kanal_order) writes row.kanal_order.
FieldSetter int_field(int TKanalTree::*field) {
    return [field](TKanalTree& row, const QString& name, const QString& text) {
        row.*field = integer_value(name, text);
    };
}

// Text columns take the text as it is, untrimmed, and never throw.
FieldSetter text_field(QString TKanalTree::*field) {
    return [field](TKanalTree& row, const QString&, const QString& text) { row.*field = text; };
}

// Upper-cased element name to the setter of its field.
const std::map<QString, FieldSetter>& field_setters() {
    // Built once, on the first call, and shared by every entry. The keys are upper-case because
    // read_entry upper-cases element names, which makes the match case-insensitive.
    // kanal_nowykanal has no setter, so a catalog cannot set it.
    static const std::map<QString, FieldSetter> setters = {
        {QStringLiteral("KANAL_ID"), int_field(&TKanalTree::kanal_id)},
        {QStringLiteral("KANAL_NAZWA"), text_field(&TKanalTree::kanal_nazwa)},
        {QStringLiteral("KANAL_TYP"), int_field(&TKanalTree::kanal_typ)},
        {QStringLiteral("KANAL_PARENT"), int_field(&TKanalTree::kanal_parent)},
        {QStringLiteral("KANAL_NIEPRZECZYTANE"), int_field(&TKanalTree::kanal_nieprzeczytane)},
        {QStringLiteral("KANAL_DEL_OKRES"), int_field(&TKanalTree::kanal_del_okres)},
        {QStringLiteral("KANAL_DEL_LAST"),
         [](TKanalTree& row, const QString&, const QString& text) {
             // Tolerated when unreadable: the row keeps the time fresh_entry gave it.
             const QDateTime time = parse_catalog_datetime(text);
             if (time.isValid())
                 row.kanal_del_last = time;
         }},
        {QStringLiteral("KANAL_ORDER"), int_field(&TKanalTree::kanal_order)},
        {QStringLiteral("KANAL_CHANNEL_ID"), int_field(&TKanalTree::kanal_channel_id)},
        {QStringLiteral("KANAL_CHANNEL_LINK"), text_field(&TKanalTree::kanal_channel_link)},
        {QStringLiteral("KANAL_AKTUALIZOWAC"), int_field(&TKanalTree::kanal_aktualizowac)},
        {QStringLiteral("KANAL_UAKT_LAST"),
         [](TKanalTree& row, const QString& name, const QString& text) {
             const QDateTime time = parse_catalog_datetime(text);
             // Unlike kanal_del_last, an unreadable value here refuses the whole document.
             if (!time.isValid())
                 throw BadCatalogValue{name};
             row.kanal_uakt_last = time;
         }},
        {QStringLiteral("KANAL_UAKT_OKRES"), int_field(&TKanalTree::kanal_uakt_okres)},
        {QStringLiteral("KANAL_POWIADOMIENIA"), int_field(&TKanalTree::kanal_powiadomienia)},
        {QStringLiteral("KANAL_UKRYTY"), int_field(&TKanalTree::kanal_ukryty)},
        {QStringLiteral("KANAL_NEWSVANE"), int_field(&TKanalTree::kanal_newsvane)},
        {QStringLiteral("KANAL_AUTORYZACJA_USER"), text_field(&TKanalTree::kanal_autoryzacja_user)},
        {QStringLiteral("KANAL_AUTORYZACJA_PASSWORD"),
         text_field(&TKanalTree::kanal_autoryzacja_password)},
    };
    return setters;
}

// Both times get one and the same instant, and notifications start on, for entries that leave
// these columns out.
TKanalTree fresh_entry() {
    TKanalTree row;
    const QDateTime now = QDateTime::currentDateTime();
    row.kanal_del_last = now;
    row.kanal_uakt_last = now;
    row.kanal_powiadomienia = 1;
    return row;
}

TKanalTree read_entry(const xmlNode* entry) {
    TKanalTree row = fresh_entry();
    for_each_element(entry, [&row](const xmlNode* child) {
        const QString name = xml_string(child->name).toUpper();
        const auto setter = field_setters().find(name);
        if (setter == field_setters().end())
            return;
        // When element_text yields nothing, the setter is not called and the field keeps its
        // default.
        const std::optional<QString> text = element_text(child);
        if (text)
            setter->second(row, name, *text);
    });
    return row;
}

// The last top-level KanalyNewsvane element.
const xmlNode* catalog_element(xmlDoc* doc) {
    // Overwritten on each match, so with several top-level catalog elements the last one wins.
    const xmlNode* catalog = nullptr;
    for (const xmlNode* node = doc->children; node != nullptr; node = node->next)
        if (name_is(node, "KANALYNEWSVANE"))
            catalog = node;
    return catalog;
}

} // namespace

QDateTime parse_catalog_datetime(const QString& text) {
    // Tried in order; the first valid result wins. A text with hours and minutes but no seconds
    // fails the first format and matches the second; a bare day matches the third and gives
    // midnight.
    static const QStringList formats = {
        QStringLiteral("yyyy-M-d H:mm:ss"),
        QStringLiteral("yyyy-M-d H:mm"),
        QStringLiteral("yyyy-M-d"),
        QStringLiteral("yyyy-M-dTH:mm:ss"),
        QStringLiteral("yyyy-M-d H:mm:ss.zzz"),
    };
    const QString trimmed = text.trimmed();
    for (const QString& format : formats) {
        const QDateTime time = QDateTime::fromString(trimmed, format);
        if (time.isValid())
            return time;
    }
    // A null QDateTime, which the setters test with isValid().
    return {};
}

std::optional<QList<TKanalTree>> parse_catalog_file(const QString& path) {
    QList<TKanalTree> entries;
    const XmlDocument doc = load_feed_document(path);
    // A file that does not load counts as an empty catalog, not as a refused one, so the caller
    // adds nothing and reports nothing.
    if (!doc)
        return entries;
    const xmlNode* catalog = catalog_element(doc.get());
    if (catalog == nullptr)
        return entries;
    // A throw from any entry discards the entries already gathered.
    try {
        for_each_element(catalog, [&entries](const xmlNode* node) {
            if (name_is(node, "KANALTREEPOZYCJA"))
                entries.append(read_entry(node));
        });
    } catch (const BadCatalogValue& bad) {
        qCDebug(lcReader) << "catalog refused: unreadable" << bad.element;
        return std::nullopt;
    }
    return entries;
}

} // namespace newsvane
