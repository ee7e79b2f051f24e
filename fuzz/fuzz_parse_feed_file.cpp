// parse_feed_file and is_feed_file on any bytes: no crash, no leak, and a
// document that is no feed changes nothing.
#include "feeds/feed_reader.h"
#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = input_as_file(data, size, "feed.xml");
    QList<TItem> items;
    TChannel channel;
    const FeedFamily family = parse_feed_file(path, items, channel);
    if (family == FeedFamily::none && !items.isEmpty())
        std::abort();
    is_feed_file(path);
    return 0;
}
