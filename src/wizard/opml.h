#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// OPML 2.0 subscription lists: reading a file into outlines, adding them to
// the user's tree, and writing the user's tree out again.
namespace newsvane {

class QueryModule;

// One outline: a channel when it has a feed address, otherwise a folder.
struct OpmlOutline {
    QString title;
    QString xml_url;
    QString html_url;
    QList<OpmlOutline> children;
    bool is_channel() const { return !xml_url.trimmed().isEmpty(); }
};

// Reads the outlines of an OPML document. False, with a reason in error, when
// the text is not well formed or is not an OPML document with a body.
bool parse_opml(const QByteArray& text, QList<OpmlOutline>& outlines, QString& error);

// The outlines as an OPML 2.0 document in UTF-8.
QByteArray write_opml(const QList<OpmlOutline>& outlines, const QString& title);

struct OpmlImportCounts {
    int channels_added = 0;
    int folders_added = 0;
    int channels_skipped = 0; // their address is subscribed already
    int folders_skipped = 0;  // a folder of that name was there already, and is used
};

// Adds the outlines under the parent node: folders as folders (one of the same
// name under the same parent is reused), channels as channel rows with the
// default update interval and retention and an empty channel record, which
// the fetcher fills with items and the first selection with its metadata.
// Addresses subscribed already are skipped.
OpmlImportCounts import_opml(QueryModule& db, const QList<OpmlOutline>& outlines, int parent_id);

// The visible user tree under node 1: its folders and the channels that have
// an address, with the site address of their channel record when known.
QList<OpmlOutline> export_user_tree(QueryModule& db);

// The import's report for the user.
QString opml_import_report(const OpmlImportCounts& counts);

} // namespace newsvane
