#include "feeds/text_cleanup.h"

#include <QRegularExpression>

namespace {

QString date_mask(const QString& text) {
    QString mask = text;
    for (QChar& c : mask) {
        if (c != u' ' && c != u'-' && c != u':')
            c = u'a';
    }
    return mask;
}

// The time zone of an RFC 822 zone name or a numeric offset ("+0200", "-05:30");
// nothing for an empty text, which means local time.
std::optional<int> zone_offset_seconds(const QString& zone, bool* ok) {
    *ok = true;
    if (zone.isEmpty())
        return std::nullopt;
    static const QRegularExpression numeric(QStringLiteral(R"(^([+-])(\d{2}):?(\d{2})?$)"));
    const QRegularExpressionMatch match = numeric.match(zone);
    if (match.hasMatch()) {
        const int minutes = match.captured(2).toInt() * 60 + match.captured(3).toInt();
        return (match.captured(1) == u'-' ? -60 : 60) * minutes;
    }
    static const QHash<QString, int> names = {
        {QStringLiteral("GMT"), 0},  {QStringLiteral("UT"), 0},   {QStringLiteral("UTC"), 0},
        {QStringLiteral("Z"), 0},    {QStringLiteral("EST"), -5}, {QStringLiteral("EDT"), -4},
        {QStringLiteral("CST"), -6}, {QStringLiteral("CDT"), -5}, {QStringLiteral("MST"), -7},
        {QStringLiteral("MDT"), -6}, {QStringLiteral("PST"), -8}, {QStringLiteral("PDT"), -7},
    };
    const auto found = names.constFind(zone.toUpper());
    if (found != names.constEnd())
        return *found * 3600;
    *ok = false;
    return std::nullopt;
}

// A date and time written in a zone (or in local time without one), as local time.
QDateTime local_date_time(const QDate& date, const QTime& time, const QString& zone) {
    bool ok = false;
    const std::optional<int> offset = zone_offset_seconds(zone, &ok);
    if (!ok || !date.isValid() || !time.isValid())
        return {};
    if (!offset)
        return QDateTime(date, time);
    return QDateTime(date, time, Qt::OffsetFromUTC, *offset).toLocalTime();
}

int month_number(const QString& name) {
    static const QStringList months = {
        QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
        QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
        QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    return months.indexOf(name.left(3).toUpper()) + 1;
}

// RFC 822 / 1123: "Sun, 06 Nov 1994 08:49:37 GMT", "6 nov 94 08:49 +0200".
QDateTime parse_rfc822(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:[A-Za-z]+\s*,?\s*)?(\d{1,2})[\s-]+([A-Za-z]{3,9})\.?[\s-]+(\d{4}|\d{2})\s+)"
        R"((\d{1,2}):(\d{2})(?::(\d{2}))?\s*([A-Za-z]{1,5}|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const int month = month_number(m.captured(2));
    if (month == 0)
        return {};
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, month, m.captured(1).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    return local_date_time(date, time, m.captured(7));
}

// ISO 8601 / RFC 3339: "2005-07-31T12:29:29.25+02:00", "2005-07-31 12:29Z".
QDateTime parse_iso8601(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?)"
        R"(\s*([Zz]|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    return local_date_time(date, time, m.captured(8).toUpper());
}

const QDateTime& earliest_pubdate() {
    static const QDateTime earliest(QDate(2000, 1, 1), QTime(0, 0));
    return earliest;
}

} // namespace

QString normalise_date_text(const QString& text) {
    const QString t = text.trimmed();
    const QString mask = date_mask(t);
    if (mask == QLatin1String("aaaa-aa-aa aa:aa:aa"))
        return t.mid(0, 4) + u'-' + t.mid(5, 2) + u'-' + t.mid(8, 2) + u' ' + t.mid(11, 2) + u':' +
               t.mid(14, 2) + u':' + t.mid(17, 2);
    if (mask == QLatin1String("aaaa-aa-aa"))
        return t.mid(0, 4) + u'-' + t.mid(5, 2) + u'-' + t.mid(8, 2);
    return {};
}

QDateTime parse_item_date(const QString& text) {
    const QString normal = normalise_date_text(text);
    if (normal.size() == 19)
        return QDateTime::fromString(normal, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (normal.size() == 10)
        return QDateTime(QDate::fromString(normal, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    const QString t = text.trimmed();
    const QDateTime iso = parse_iso8601(t);
    return iso.isValid() ? iso : parse_rfc822(t);
}

void store_date_rules(TItem& item, const QDateTime& now) {
    QDateTime date = parse_item_date(item.item_pubdate.trimmed());
    item.item_pobrano = now;
    if (date.isValid()) {
        const QTime time = date.time();
        // A date written without a time of day is stored one second past midnight.
        date.setTime(time == QTime(0, 0) ? QTime(0, 0, 1)
                                         : QTime(time.hour(), time.minute(), time.second()));
    }
    item.item_pubdate_data = (date.isValid() && date >= earliest_pubdate()) ? date : now;
}

void store_date_rules(TItem& item) {
    store_date_rules(item, QDateTime::currentDateTime());
}
