#pragma once

#include "feeds/records.h"

#include <QList>
#include <QString>

// The display document: the current channel and its items as an RSS 2.0
// document (tmp/tmpdsp.xml) that names the stylesheet GRANAT.XSL, and its
// rendering to HTML for the display pane.
namespace newsvane {

// The items a display document holds at most: the first ones of a list.
inline constexpr int kDisplayDocumentItems = 500;

// The document's text, one entry a line, every line ended by CR LF. Values in
// CDATA sections have "]]>" split across two sections; every other value is
// XML-escaped, so the document stays well formed whatever a feed carries.
QString display_document_text(const TChannel& channel, const QList<TItem>& items);

// Writes the document of the channel and the first kDisplayDocumentItems of
// items in UTF-8 to tmp/tmpdsp.xml (created or overwritten).
// A failed write is logged under lcReader and leaves the previous file as it was.
void zapisz_tmpdsp(const TChannel& channel, const QList<TItem>& items);

// The path of tmp/tmpdsp.xml.
QString display_document_path();

// Applies the stylesheet (by default the installation's tmp/GRANAT.XSL) to the
// document at path and returns the HTML; empty when either cannot be read.
// Neither file is allowed to reach the network.
QString render_display_document(const QString& path, const QString& stylesheet = QString());

} // namespace newsvane
