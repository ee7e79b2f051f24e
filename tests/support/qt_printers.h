#pragma once

// How GoogleTest prints Qt values in a failure message: as text rather than as
// the bytes of the object. GoogleTest finds PrintTo by argument-dependent
// lookup, in the global namespace for Qt's own types. Every test translation
// unit must see these declarations before its first use of a printer, or two
// units would instantiate different printers for one type: the test support
// library force-includes this header into every source of a program that
// links it (tests/support/CMakeLists.txt).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <ostream>

// "text" in UTF-8; quotes, backslashes and control characters escaped.
void PrintTo(const QString& value, std::ostream* out);
void PrintTo(QLatin1String value, std::ostream* out);
void PrintTo(QStringView value, std::ostream* out);
// b"bytes", printable ASCII as is and every other byte as \xNN.
void PrintTo(const QByteArray& value, std::ostream* out);
// ISO 8601 with milliseconds and offset, then the kind of time it holds:
// 2005-07-31T12:29:29.000+02:00 (local time).
void PrintTo(const QDateTime& value, std::ostream* out);
// QVariant(type name, value); QVariant(type name, null) for a null value such
// as SQL NULL; QVariant(invalid).
void PrintTo(const QVariant& value, std::ostream* out);
