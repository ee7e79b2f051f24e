/*
 * Prints Qt strings, byte arrays, date-times and variants in GoogleTest failure messages as
 * readable, escaped text. The string printers and the byte-array printer share print_escaped and
 * differ only in whether bytes from 0x80 up are escaped. The variant printer hands strings, byte
 * arrays and date-times to those printers, and any other type to its QDebug stream operator.
 */
#include "support/qt_printers.h"

#include <QDebug>
#include <QMetaType>
#include <QTimeZone>

namespace {

void print_escaped(const QByteArray& utf8, bool escape_non_ascii, std::ostream* out) {
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        // An unsigned copy is used for the range checks and the hex digits because char may be
        // signed: byte 0xC5 prints as \xC5, through hex[0xC] and hex[0x5].
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"':
            *out << "\\\"";
            break;
        case '\\':
            *out << "\\\\";
            break;
        case '\n':
            *out << "\\n";
            break;
        case '\r':
            *out << "\\r";
            break;
        case '\t':
            *out << "\\t";
            break;
        default:
            // Control bytes and DEL are always escaped. Other bytes from 0x80 up are escaped only
            // for byte arrays, so a QString's UTF-8 sequences, such as the one for "ł", print
            // unchanged.
            if (byte < 0x20 || byte == 0x7f || (escape_non_ascii && byte >= 0x80))
                *out << "\\x" << hex[byte >> 4] << hex[byte & 0xf];
            else
                *out << ch;
        }
    }
}

const char* time_kind(const QDateTime& value) {
    switch (value.timeSpec()) {
    case Qt::LocalTime:
        return "local time";
    case Qt::UTC:
        return "UTC";
    case Qt::OffsetFromUTC:
        return "fixed offset";
    case Qt::TimeZone:
        // A named zone has no fixed label here: nullptr makes the caller print the zone's id
        // instead.
        break;
    }
    return nullptr;
}

} // namespace

void PrintTo(const QString& value, std::ostream* out) {
    *out << '"';
    print_escaped(value.toUtf8(), false, out);
    *out << '"';
}

void PrintTo(QLatin1String value, std::ostream* out) {
    PrintTo(QString(value), out);
}

void PrintTo(QStringView value, std::ostream* out) {
    PrintTo(value.toString(), out);
}

void PrintTo(const QByteArray& value, std::ostream* out) {
    *out << "b\"";
    print_escaped(value, true, out);
    *out << '"';
}

void PrintTo(const QDateTime& value, std::ostream* out) {
    if (!value.isValid()) {
        *out << "QDateTime(invalid)";
        return;
    }
    // Qt leaves the offset out of a local time's ISO text: the same moment at
    // a fixed offset carries it.
    const QDateTime with_offset =
        value.timeSpec() == Qt::LocalTime ? value.toOffsetFromUtc(value.offsetFromUtc()) : value;
    *out << with_offset.toString(Qt::ISODateWithMs).toStdString() << " (";
    if (const char* kind = time_kind(value))
        *out << kind;
    else
        *out << value.timeZone().id().toStdString();
    *out << ')';
}

void PrintTo(const QVariant& value, std::ostream* out) {
    if (!value.isValid()) {
        *out << "QVariant(invalid)";
        return;
    }
    *out << "QVariant(" << value.typeName() << ", ";
    // Checked before the conversions, so a null string variant prints null rather than an empty
    // "".
    if (value.isNull()) {
        *out << "null";
    } else if (value.typeId() == QMetaType::QString) {
        PrintTo(value.toString(), out);
    } else if (value.typeId() == QMetaType::QByteArray) {
        PrintTo(value.toByteArray(), out);
    } else if (value.typeId() == QMetaType::QDateTime) {
        PrintTo(value.toDateTime(), out);
    } else {
        // QDebug writes its text when it goes out of scope.
        QString text;
        bool printed = false;
        {
            QDebug debug(&text);
            // nospace() drops the spaces QDebug puts between items. debugStream returns false for
            // a type with no stream operator, and that type prints as ?.
            printed = value.metaType().debugStream(debug.nospace(), value.constData());
        }
        *out << (printed ? text.toStdString() : std::string("?"));
    }
    *out << ')';
}
