/*
 * Converts date-times to the texts bound in statements and reads stored column values back,
 * accepting a native date-time, a full date-time text, a date alone or an ISO text.
 */
#include "storage/db_values.h"

namespace newsvane {

QString db_datetime(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString db_date(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd"));
}

QDateTime read_datetime(const QVariant& value) {
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A text holding only a date is read as midnight of that day; the ISO form is tried last.
    if (!time.isValid())
        time = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    return time.isValid() ? time : QDateTime();
}

} // namespace newsvane
