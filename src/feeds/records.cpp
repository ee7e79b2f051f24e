#include "feeds/records.h"

#include <QCryptographicHash>

void reset_enclosure(TEnclosure& enclosure) {
    enclosure = TEnclosure{};
}

void reset_channel(TChannel& channel) {
    channel = TChannel{};
}

void reset_item(TItem& item) {
    reset_item(item, QDateTime::currentDateTime());
}

void reset_item(TItem& item, const QDateTime& now) {
    const int id = item.item_id;
    const int channel_id = item.item_chanel_id;
    item = TItem{};
    item.item_id = id;
    item.item_chanel_id = channel_id;
    item.item_pubdate_data = now;
    item.item_pobrano = now;
}

namespace {

// Keys longer than this are replaced by a digest, so that no column cuts them.
constexpr qsizetype max_key_length = 200;

bool is_ascii_letter_or_digit(char32_t u) {
    return (u >= U'0' && u <= U'9') || (u >= U'A' && u <= U'Z') || (u >= U'a' && u <= U'z');
}

bool is_letter_or_digit(char32_t u) {
    return QChar::isLetterOrNumber(u);
}

QString channel_prefix(int channel_id) {
    return channel_id > 0 ? QString::number(channel_id) : QString();
}

// The characters of source that pass the test, in order, whole code points.
QString kept_characters(const QString& source, bool (*keep)(char32_t)) {
    QString kept;
    for (const char32_t c : source.toUcs4()) {
        if (keep(c))
            kept += QString::fromUcs4(&c, 1);
    }
    return kept;
}

QString sha1_hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// What identifies the item within its channel: its guid, else its link, else the letters
// and digits of its title, else a digest of its description and date text.
QString identity_of(const TItem& item) {
    const QString guid = item.item_guid.trimmed();
    if (!guid.isEmpty())
        return guid;
    const QString link = item.item_link.trimmed();
    if (!link.isEmpty())
        return link;
    const QString title = kept_characters(item.item_title, is_letter_or_digit);
    if (!title.isEmpty())
        return title;
    return sha1_hex(item.item_description.trimmed() + u'\n' + item.item_pubdate);
}

} // namespace

QString make_item_uid(const TItem& item) {
    const QString key = channel_prefix(item.item_chanel_id) + identity_of(item);
    if (key.size() > max_key_length)
        return QStringLiteral("h:") + sha1_hex(key);
    return key;
}

QString make_item_uid_from_title(const TItem& item) {
    return (channel_prefix(item.item_chanel_id) +
            kept_characters(item.item_title, is_ascii_letter_or_digit))
        .trimmed();
}

QString make_item_uid_from_link(const TItem& item) {
    const QString link = item.item_link.trimmed();
    return (channel_prefix(item.item_chanel_id) +
            kept_characters(link.isEmpty() ? item.item_guid.trimmed() : link,
                            is_ascii_letter_or_digit))
        .trimmed();
}
