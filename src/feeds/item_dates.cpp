#include "feeds/text_cleanup.h"

QString normalise_date_text(const QString& text) {
    Q_UNUSED(text);
    return {};
}

QDateTime parse_item_date(const QString& text) {
    Q_UNUSED(text);
    return {};
}

void store_date_rules(TItem& item, const QDateTime& now) {
    item.item_pobrano = now;
    item.item_pubdate_data = now;
}

void store_date_rules(TItem& item) {
    store_date_rules(item, QDateTime::currentDateTime());
}
