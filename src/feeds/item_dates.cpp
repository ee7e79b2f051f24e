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

// Zone names as feeds write them, in minutes east of UTC. Where a name is ambiguous the
// reading most feeds mean is taken: BST British summer time, IST India, CST US central.
const QHash<QString, int>& zone_names() {
    static const QHash<QString, int> names = [] {
        QHash<QString, int> table;
        const std::pair<const char*, int> zones[] = {
            {"UT", 0},     {"UTC", 0},     {"GMT", 0},     {"Z", 0},      {"WET", 0},
            {"WEST", 60},  {"BST", 60},    {"IST", 330},   {"CET", 60},   {"CEST", 120},
            {"MET", 60},   {"MEST", 120},  {"MEZ", 60},    {"MESZ", 120}, {"EET", 120},
            {"EEST", 180}, {"MSK", 180},   {"MSD", 240},   {"WAT", 60},   {"CAT", 120},
            {"SAST", 120}, {"EAT", 180},   {"TRT", 180},   {"GST", 240},  {"PKT", 300},
            {"ICT", 420},  {"WIB", 420},   {"HKT", 480},   {"SGT", 480},  {"PHT", 480},
            {"AWST", 480}, {"JST", 540},   {"KST", 540},   {"ACST", 570}, {"ACDT", 630},
            {"AEST", 600}, {"AEDT", 660},  {"NZST", 720},  {"NZDT", 780}, {"NST", -210},
            {"NDT", -150}, {"AST", -240},  {"ADT", -180},  {"AT", -240},  {"EST", -300},
            {"EDT", -240}, {"ET", -300},   {"CST", -360},  {"CDT", -300}, {"CT", -360},
            {"MST", -420}, {"MDT", -360},  {"MT", -420},   {"PST", -480}, {"PDT", -420},
            {"PT", -480},  {"AKST", -540}, {"AKDT", -480}, {"HST", -600}, {"HDT", -540},
        };
        for (const auto& [name, minutes] : zones)
            table.insert(QString::fromLatin1(name), minutes);
        // The single letters of RFC 822, with its signs: A to M west (J unused), N to Y east.
        for (char letter = 'A'; letter <= 'M'; ++letter) {
            if (letter != 'J')
                table.insert(QString(QLatin1Char(letter)), -60 * (letter - 'A' + (letter < 'J')));
        }
        for (char letter = 'N'; letter <= 'Y'; ++letter)
            table.insert(QString(QLatin1Char(letter)), 60 * (letter - 'N' + 1));
        return table;
    }();
    return names;
}

// A numeric offset ("+0200", "-05:30", "+02"), optionally after GMT or UTC, in seconds.
std::optional<int> numeric_offset_seconds(const QString& zone) {
    static const QRegularExpression numeric(
        QStringLiteral(R"(^(?:GMT|UTC|UT)?([+-])(\d{1,2})(?::?(\d{2}))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = numeric.match(zone);
    if (!match.hasMatch())
        return std::nullopt;
    const int minutes = match.captured(2).toInt() * 60 + match.captured(3).toInt();
    return (match.captured(1) == u'-' ? -60 : 60) * minutes;
}

// The offset from UTC of a zone written after a date, in seconds; nothing for an empty
// text, which means local time. A zone name nobody knows reads as UTC.
std::optional<int> zone_offset_seconds(const QString& zone) {
    if (zone.isEmpty())
        return std::nullopt;
    if (const std::optional<int> offset = numeric_offset_seconds(zone))
        return offset;
    return zone_names().value(zone.toUpper(), 0) * 60;
}

// A date and time written in a zone (or in local time without one), as local time.
QDateTime local_date_time(const QDate& date, const QTime& time, const QString& zone) {
    if (!date.isValid() || !time.isValid())
        return {};
    const std::optional<int> offset = zone_offset_seconds(zone);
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

int full_year(const QString& digits) {
    const int year = digits.toInt();
    if (digits.size() == 2)
        return year + (year < 50 ? 2000 : 1900);
    return year;
}

// The zone part of an RFC 822 date: a comment in brackets after it is left out.
QString zone_part(const QString& text) {
    QString zone = text;
    const qsizetype bracket = zone.indexOf(u'(');
    if (bracket >= 0)
        zone.truncate(bracket);
    return zone.trimmed();
}

// RFC 822 / 1123 / 2822: "Sun, 06 Nov 1994 08:49:37 GMT", "6 nov 94 08:49 +0200",
// "Mon, 14 Dec 2026 10:00 CET (Central European)". The weekday is not checked.
QDateTime parse_rfc822(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:[A-Za-z]+\.?\s*,?\s*)?(\d{1,2})(?:st|nd|rd|th)?[\s-]+([A-Za-z]{3,9})\.?,?[\s-]+)"
        R"((\d{4}|\d{2})(?:,?\s+(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?)?\s*(.*)$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const int month = month_number(m.captured(2));
    if (month == 0)
        return {};
    const QDate date(full_year(m.captured(3)), month, m.captured(1).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    return local_date_time(date, time, zone_part(m.captured(7)));
}

// The C library's form: "Sun Nov  6 08:49:37 1994", "Mon Dec 14 10:00:00 CET 2026".
QDateTime parse_asctime(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(?:[A-Za-z]+,?\s+)?([A-Za-z]{3,9})\.?\s+(\d{1,2}),?\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)"
        R"(\s+(?:([A-Za-z]{1,5}|[+-]\d{2}:?\d{2})\s+)?(\d{4})$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const int month = month_number(m.captured(1));
    if (month == 0)
        return {};
    const QDate date(m.captured(7).toInt(), month, m.captured(2).toInt());
    const QTime time(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
    return local_date_time(date, time, m.captured(6));
}

// ISO 8601 / RFC 3339 / W3C-DTF: "2005-07-31T12:29:29.25+02:00", "2005-07-31 12:29Z",
// "20050731T122929Z", and the partial dates "2005-07" and "2005" (their first day).
QDateTime parse_iso8601(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})(?:-?(\d{2})(?:-?(\d{2}))?)?(?:[Tt ](\d{2}):?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)"
        R"(\s*([Zz]|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && text.size() != 4))
        return {};
    const int month = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    const int day = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    const QDate date(m.captured(1).toInt(), month, day);
    const int msec = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    return local_date_time(date, time, m.captured(8).toUpper());
}

// Dates further ahead than this, from the download time, are taken as the download time.
constexpr qint64 max_days_ahead = 2;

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
    if (iso.isValid())
        return iso;
    const QDateTime rfc822 = parse_rfc822(t);
    return rfc822.isValid() ? rfc822 : parse_asctime(t);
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
    const bool believable =
        date.isValid() && date >= earliest_pubdate() && date <= now.addDays(max_days_ahead);
    item.item_pubdate_data = believable ? date : now;
}

void store_date_rules(TItem& item) {
    store_date_rules(item, QDateTime::currentDateTime());
}
