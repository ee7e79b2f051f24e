#pragma once

#include "storage/tree_store.h"

#include <QList>
#include <QString>

#include <optional>

// Reading the maker's catalog document KanalyNewsvane.xml: a KanalyNewsvane
// element whose KanalTreePozycja children are tb_kanaltree rows, one child
// element per column (names compared without regard to case).
namespace newsvane {

// The date-time texts of the catalog: year-month-day with "-", optionally
// followed by a time. Null when unreadable.
QDateTime parse_catalog_datetime(const QString& text);

// The entries of the catalog document at path, in document order; empty when
// the file does not load as XML or has no catalog element. Nothing when an
// integer element holds something other than a number or kanal_uakt_last is
// unreadable: such a document must not be merged at all.
std::optional<QList<TKanalTree>> parse_catalog_file(const QString& path);

} // namespace newsvane
