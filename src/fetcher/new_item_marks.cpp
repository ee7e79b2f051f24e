/*
 * Sets an item's marks from the keyword hits and the notification settings, and sends the
 * end-of-run message to the reader, logging when no reader takes it.
 */
#include "fetcher/new_item_marks.h"

#include "integration/log.h"
#include "integration/window_messages.h"
#include "storage/keyword_hunter.h"

namespace newsvane {

void mark_item(TItem& item, const QStringList& keywords, int ignore_channel_setting,
               int channel_notifications) {
    if (match_keywords(keywords, item.item_title, item.item_description) > 0)
        item.item_lowca = 1;
    // Any value other than 0 or 1 leaves item_nowy as it was.
    if (ignore_channel_setting == 0) {
        if (channel_notifications == 1)
            item.item_nowy = 1;
    } else if (ignore_channel_setting == 1) {
        item.item_nowy = 1;
    }
}

void notify_reader() {
    if (!send_reader_message(kMsgNewItems, 2, 20, QDeadlineTimer(kBackgroundAnswerWaitMs)))
        qCDebug(lcFetcher) << "no reader took message" << kMsgNewItems;
}

} // namespace newsvane
