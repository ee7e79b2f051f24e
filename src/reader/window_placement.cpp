/*
 * Reads and writes the window section of the settings file as plain text, with lists of sizes as
 * comma-joined numbers and raw bytes as Base64.
 */
#include "reader/window_placement.h"

#include "integration/settings_file.h"

#include <QStringList>

namespace newsvane {

namespace {
QString section() {
    return QString::fromLatin1(kWindowSection);
}
} // namespace

QString sizes_text(const QList<int>& sizes) {
    QStringList parts;
    for (int size : sizes)
        parts.append(QString::number(size));
    return parts.join(QLatin1Char(','));
}

QList<int> sizes_from_text(const QString& text) {
    QList<int> sizes;
    // "100, 200" and "100,,200" give [100, 200]; one non-number or negative part, as in "100,-1",
    // makes the whole list empty, as does empty text.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int size = part.trimmed().toInt(&ok);
        if (!ok || size < 0)
            return {};
        sizes.append(size);
    }
    return sizes;
}

QString read_window_setting(const QString& key) {
    return read_setting(section(), key);
}

void write_window_setting(const QString& key, const QString& value) {
    write_setting(section(), key, value);
}

QList<int> read_window_sizes(const QString& key) {
    return sizes_from_text(read_window_setting(key));
}

void write_window_sizes(const QString& key, const QList<int>& sizes) {
    write_window_setting(key, sizes_text(sizes));
}

QByteArray read_window_bytes(const QString& key) {
    // Latin-1 is enough because Base64 text holds ASCII characters only.
    return QByteArray::fromBase64(read_window_setting(key).toLatin1());
}

void write_window_bytes(const QString& key, const QByteArray& bytes) {
    write_window_setting(key, QString::fromLatin1(bytes.toBase64()));
}

} // namespace newsvane
