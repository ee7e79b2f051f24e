// The feed date rules on any text: no crash, and the stored date is always
// a readable date-time of 2000 or later.
#include "feeds/text_cleanup.h"
#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = input_as_text(data, size);
    parse_item_date(text);
    normalise_date_text(text);
    TItem item;
    item.item_pubdate = text;
    const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9));
    store_date_rules(item, now);
    const QDateTime& stored = item.item_pubdate_data;
    if (!stored.isValid() || stored.date().year() < 2000 || item.item_pobrano != now)
        std::abort();
    return 0;
}
