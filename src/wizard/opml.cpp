/*
 * Turns OPML text into OpmlOutline trees and back, and moves outlines between those trees and the
 * stored channel tree. parse_opml walks the document recursively through read_outline. import_opml
 * hands the outlines to an Importer, which seeds its set of subscribed addresses and its folder
 * index from every stored row and updates both as it saves, so duplicates inside one file are
 * skipped as well. export_user_tree rebuilds outlines from the visible rows under kTreeRootId, and
 * write_opml serializes them.
 */
#include "wizard/opml.h"

#include "storage/channel_store.h"
#include "storage/query_module.h"
#include "storage/tree_store.h"
#include "wizard/channel_roads.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace newsvane {

namespace {

// Looks up an attribute by name ignoring case; the first match wins, and a missing attribute gives
// an empty string.
QString attribute(const QXmlStreamAttributes& attributes, const char* name) {
    // Some writers spell the names in other letter cases (xmlurl, XMLURL).
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return a.value().toString();
    }
    return QString();
}

// Called with the reader on an outline's start element. Nested outline elements recurse, other
// elements are skipped whole, and the loop ends at the outline's own end element. The title falls
// back to text when title is blank.
OpmlOutline read_outline(QXmlStreamReader& xml) {
    OpmlOutline outline;
    const QXmlStreamAttributes attributes = xml.attributes();
    outline.title = attribute(attributes, "title");
    if (outline.title.trimmed().isEmpty())
        outline.title = attribute(attributes, "text");
    outline.title = outline.title.trimmed();
    outline.xml_url = attribute(attributes, "xmlUrl").trimmed();
    outline.html_url = attribute(attributes, "htmlUrl").trimmed();
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("outline"))
            outline.children.append(read_outline(xml));
        else
            xml.skipCurrentElement();
    }
    return outline;
}

bool is_folder(const TKanalTree& row) {
    return row.kanal_typ == kKindFolder || row.kanal_typ == kKindFolderOfFolders;
}

class Importer {
  public:
    // Reads every stored row once: the trimmed addresses of channels, and folders keyed by parent
    // and name, so imports can be matched against what is stored.
    explicit Importer(QueryModule& db) : db_(db) {
        QList<TKanalTree> rows;
        load_tree_list(db_, rows, TreeRows::all);
        for (const TKanalTree& row : rows) {
            if (row.kanal_typ == kKindChannel && !row.kanal_channel_link.trimmed().isEmpty())
                addresses_.insert(row.kanal_channel_link.trimmed());
            if (is_folder(row))
                folders_.insert(folder_key(row.kanal_parent, row.kanal_nazwa), row.kanal_id);
        }
    }

    // A channel outline's own children are ignored; any other outline becomes a folder, created or
    // reused, and its children are added under it.
    void add(const QList<OpmlOutline>& outlines, int parent_id) {
        for (const OpmlOutline& outline : outlines) {
            if (outline.is_channel())
                add_channel(outline, parent_id);
            else
                add(outline.children, folder(outline, parent_id));
        }
    }

    OpmlImportCounts counts;

  private:
    // Example: parent 12 and " News " give "12/News". The match is case-sensitive, so "news" under
    // 12 is a different folder.
    static QString folder_key(int parent_id, const QString& name) {
        return QString::number(parent_id) + QLatin1Char('/') + name.trimmed();
    }

    int folder(const OpmlOutline& outline, int parent_id) {
        // An untitled folder is named "OPML", so all untitled folders under one parent map to one
        // key.
        const QString name = outline.title.isEmpty() ? QStringLiteral("OPML") : outline.title;
        const QString key = folder_key(parent_id, name);
        if (folders_.contains(key)) {
            ++counts.folders_skipped;
            return folders_.value(key);
        }
        TKanalTree row;
        row.kanal_nazwa = name;
        row.kanal_typ = kKindFolder;
        row.kanal_parent = parent_id;
        // The new folder's id is read from row after save_tree_row, and its children are placed
        // under that id.
        save_tree_row(db_, row);
        folders_.insert(key, row.kanal_id);
        ++counts.folders_added;
        return row.kanal_id;
    }

    void add_channel(const OpmlOutline& outline, int parent_id) {
        // read_outline trimmed xml_url, which matches the trimmed addresses seeded in the
        // constructor.
        if (addresses_.contains(outline.xml_url)) {
            ++counts.channels_skipped;
            return;
        }
        // A blank title marks the record for a metadata fetch on first selection.
        TChannel channel;
        reset_channel(channel);
        channel.chnl_link = outline.html_url;
        // A failed save or a zero id adds no tree row and counts nothing.
        if (!save_channel(db_, channel) || channel.chnl_id == 0)
            return;
        const NewChannelSettings defaults;
        TKanalTree row;
        row.kanal_nazwa = outline.title.isEmpty() ? outline.xml_url : outline.title;
        row.kanal_typ = kKindChannel;
        row.kanal_parent = parent_id;
        row.kanal_channel_id = channel.chnl_id;
        row.kanal_channel_link = outline.xml_url;
        row.kanal_uakt_okres = defaults.interval_minutes;
        row.kanal_del_okres = defaults.retention_days;
        row.kanal_del_last = QDate::currentDate().startOfDay();
        // Due at once, so the next fetch brings its items.
        row.kanal_uakt_last = QDateTime::currentDateTime().addYears(-1);
        row.kanal_powiadomienia = defaults.notifications;
        save_tree_row(db_, row);
        // Later outlines with the same address in this import are skipped.
        addresses_.insert(outline.xml_url);
        ++counts.channels_added;
    }

    QueryModule& db_;
    QSet<QString> addresses_;
    QHash<QString, int> folders_;
};

// text and title carry the same value. Only channels get type, xmlUrl and htmlUrl (the last only
// when known), and children are written for any outline.
void write_outline(QXmlStreamWriter& xml, const OpmlOutline& outline) {
    xml.writeStartElement(QStringLiteral("outline"));
    xml.writeAttribute(QStringLiteral("text"), outline.title);
    xml.writeAttribute(QStringLiteral("title"), outline.title);
    if (outline.is_channel()) {
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rss"));
        xml.writeAttribute(QStringLiteral("xmlUrl"), outline.xml_url);
        if (!outline.html_url.isEmpty())
            xml.writeAttribute(QStringLiteral("htmlUrl"), outline.html_url);
    }
    for (const OpmlOutline& child : outline.children)
        write_outline(xml, child);
    xml.writeEndElement();
}

// Scans the whole list at every level, keeping list order; seen keeps a row from being emitted
// twice. Channels without an address are skipped yet still marked seen, and rows of any other kind
// are dropped together with their subtrees.
QList<OpmlOutline> outlines_under(QueryModule& db, const QList<TKanalTree>& rows, int parent_id,
                                  QSet<int>& seen) {
    QList<OpmlOutline> result;
    for (const TKanalTree& row : rows) {
        if (row.kanal_parent != parent_id || seen.contains(row.kanal_id))
            continue;
        seen.insert(row.kanal_id);
        OpmlOutline outline;
        outline.title = row.kanal_nazwa;
        if (row.kanal_typ == kKindChannel) {
            if (row.kanal_channel_link.trimmed().isEmpty())
                continue;
            outline.xml_url = row.kanal_channel_link.trimmed();
            TChannel channel;
            load_channel(db, row.kanal_channel_id, channel);
            outline.html_url = channel.chnl_link.trimmed();
        } else if (is_folder(row)) {
            outline.children = outlines_under(db, rows, row.kanal_id, seen);
        } else {
            continue;
        }
        result.append(outline);
    }
    return result;
}

} // namespace

bool parse_opml(const QByteArray& text, QList<OpmlOutline>& outlines, QString& error) {
    outlines.clear();
    QXmlStreamReader xml(text);
    // The root element must be opml; a document that fails before reaching it reports the reader's
    // error instead of the missing-element text.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("opml")) {
        error = xml.hasError() ? xml.errorString() : QStringLiteral("brak elementu opml");
        return false;
    }
    bool body_seen = false;
    while (xml.readNextStartElement()) {
        // head, and any other sibling of body, is skipped; several bodies would all be read into
        // outlines.
        if (xml.name() != QLatin1String("body")) {
            xml.skipCurrentElement();
            continue;
        }
        body_seen = true;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("outline"))
                outlines.append(read_outline(xml));
            else
                xml.skipCurrentElement();
        }
    }
    // A malformed or truncated document fails as a whole: the message carries the reader's line
    // number, and partial outlines are dropped.
    if (xml.hasError()) {
        error = QStringLiteral("%1 (wiersz %2)").arg(xml.errorString()).arg(xml.lineNumber());
        outlines.clear();
        return false;
    }
    if (!body_seen) {
        error = QStringLiteral("brak elementu body");
        return false;
    }
    return true;
}

QByteArray write_opml(const QList<OpmlOutline>& outlines, const QString& title) {
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("opml"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("head"));
    xml.writeTextElement(QStringLiteral("title"), title);
    // The C locale keeps day and month names in English, as RFC 822 dates need, whatever the
    // system locale.
    xml.writeTextElement(QStringLiteral("dateCreated"),
                         QLocale::c().toString(QDateTime::currentDateTimeUtc(),
                                               QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("body"));
    for (const OpmlOutline& outline : outlines)
        write_outline(xml, outline);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

OpmlImportCounts import_opml(QueryModule& db, const QList<OpmlOutline>& outlines, int parent_id) {
    Importer importer(db);
    importer.add(outlines, parent_id);
    db.reload_cached_channels();
    return importer.counts;
}

QList<OpmlOutline> export_user_tree(QueryModule& db) {
    QList<TKanalTree> rows;
    load_tree_list(db, rows, TreeRows::visible);
    QSet<int> seen;
    // Only rows under kTreeRootId are exported, taken from the visible set.
    return outlines_under(db, rows, kTreeRootId, seen);
}

QString opml_import_report(const OpmlImportCounts& counts) {
    return QStringLiteral("Dodano kanałów: %1, katalogów: %2.\n"
                          "Pominięto kanałów już subskrybowanych: %3, istniejących katalogów: %4.")
        .arg(counts.channels_added)
        .arg(counts.folders_added)
        .arg(counts.channels_skipped)
        .arg(counts.folders_skipped);
}

} // namespace newsvane
