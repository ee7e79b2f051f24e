#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the main window keeps of its place and layout between runs, in the
// section `okno` of sys.ini: the window's geometry and state, the "Widok"
// layout, each layout's splitter sizes and the grid's column widths.
namespace newsvane {

inline constexpr char kWindowSection[] = "okno";

// Sizes as one sys.ini value, "259,760", and back. Text that is not a list of
// numbers gives an empty list.
QString sizes_text(const QList<int>& sizes);
QList<int> sizes_from_text(const QString& text);

QString read_window_setting(const QString& key);
void write_window_setting(const QString& key, const QString& value);
QList<int> read_window_sizes(const QString& key);
void write_window_sizes(const QString& key, const QList<int>& sizes);
// Binary values (saveGeometry, saveState) are kept as base64.
QByteArray read_window_bytes(const QString& key);
void write_window_bytes(const QString& key, const QByteArray& bytes);

} // namespace newsvane
