#include "feeds/records.h"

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

bool is_ascii_letter_or_digit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

QString uid_from(int channel_id, const QString& source) {
    QString key;
    if (channel_id > 0)
        key = QString::number(channel_id);
    for (const QChar c : source) {
        if (is_ascii_letter_or_digit(c))
            key.append(c);
    }
    return key.trimmed();
}

} // namespace

QString make_item_uid(const TItem& item) {
    return uid_from(item.item_chanel_id, item.item_title);
}

QString make_item_uid_from_link(const TItem& item) {
    const QString link = item.item_link.trimmed();
    return uid_from(item.item_chanel_id, link.isEmpty() ? item.item_guid.trimmed() : link);
}
