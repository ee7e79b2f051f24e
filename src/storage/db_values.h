#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// How date-times travel to and from the database. Both engines receive them as
// bound "yyyy-MM-dd HH:mm:ss" texts, which SQLite compares in time order and
// MySQL reads into DATETIME columns.
namespace newsvane {

QString db_datetime(const QDateTime& time);
// The date alone, for columns written as a date without time.
QString db_date(const QDateTime& time);
// A column value read back: a DATETIME from MySQL or a text from SQLite.
// A null or unreadable value gives a null QDateTime.
QDateTime read_datetime(const QVariant& value);

} // namespace newsvane
