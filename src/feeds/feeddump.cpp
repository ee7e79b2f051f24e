// feeddump FILE [FEED-ADDRESS]: prints what the feed reader reads from FILE as one JSON
// object; relative links resolve against FEED-ADDRESS, the address the file came from.
// pubdate_data is the date the item store would keep, in local time ("download time"
// when it would keep the time of storing).
// feeddump --is-feed FILE: prints true or false.
// feeddump --discover ADDRESS: prints the feed addresses the channel wizard's
// search finds for ADDRESS, one per line.

#include "feeds/feed_discovery.h"
#include "feeds/feed_reader.h"
#include "feeds/text_cleanup.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Empty strings are left out, so the JSON holds only the fields the parse filled.
void put(QJsonObject& object, const char* key, const QString& value) {
    if (!value.isEmpty())
        object.insert(QLatin1String(key), value);
}

QJsonObject channel_json(const TChannel& c) {
    QJsonObject o;
    // chnl_id appears only when it is nonzero.
    if (c.chnl_id != 0)
        o.insert(QLatin1String("chnl_id"), c.chnl_id);
    // QJsonObject orders its keys itself, so the order of this table does not show in the output.
    const std::pair<const char*, const QString*> fields[] = {
        {"chnl_title", &c.chnl_title},
        {"chnl_link", &c.chnl_link},
        {"chnl_description", &c.chnl_description},
        {"chnl_language", &c.chnl_language},
        {"chnl_copyright", &c.chnl_copyright},
        {"chnl_lastBuildDate", &c.chnl_lastBuildDate},
        {"chnl_image_title", &c.chnl_image_title},
        {"chnl_image_url", &c.chnl_image_url},
        {"chnl_image_link", &c.chnl_image_link},
        {"chnl_image_width", &c.chnl_image_width},
        {"chnl_image_height", &c.chnl_image_height},
        {"chnl_image_description", &c.chnl_image_description},
        {"chnl_generator", &c.chnl_generator},
        {"chnl_managingeditor", &c.chnl_managingeditor},
        {"chnl_webmaster", &c.chnl_webmaster},
        {"chnl_ttl", &c.chnl_ttl},
        {"chnl_pubdate", &c.chnl_pubdate},
        {"chnl_category", &c.chnl_category},
        {"chnl_category_domain", &c.chnl_category_domain},
        {"chnl_docs", &c.chnl_docs},
        {"chnl_cloud_domain", &c.chnl_cloud_domain},
        {"chnl_cloud_port", &c.chnl_cloud_port},
        {"chnl_cloud_path", &c.chnl_cloud_path},
        {"chnl_cloud_registerprocedure", &c.chnl_cloud_registerprocedure},
        {"chnl_cloud_protocol", &c.chnl_cloud_protocol},
        {"chnl_rating", &c.chnl_rating},
        {"chnl_textinput_title", &c.chnl_textinput_title},
        {"chnl_textinput_description", &c.chnl_textinput_description},
        {"chnl_textinput_name", &c.chnl_textinput_name},
        {"chnl_textinput_link", &c.chnl_textinput_link},
        {"chnl_skipHours_hour", &c.chnl_skipHours_hour},
        {"chnl_skipDays_day", &c.chnl_skipDays_day},
    };
    for (const auto& [key, value] : fields)
        put(o, key, *value);
    return o;
}

QJsonObject item_json(const TItem& item) {
    QJsonObject o;
    put(o, "item_title", item.item_title);
    put(o, "item_link", item.item_link);
    // The flag appears only when it is true.
    if (item.item_guidispermalink)
        o.insert(QLatin1String("item_guidispermalink"), true);
    put(o, "item_guid", item.item_guid);
    put(o, "item_pubdate", item.item_pubdate);
    put(o, "item_description", item.item_description);
    put(o, "item_category", item.item_category);
    put(o, "item_author", item.item_author);
    // The key and the date the item store would write.
    TItem stored = item;
    const QDateTime now = QDateTime::currentDateTime();
    prepare_new_item(stored, now);
    put(o, "uid", stored.item_uid);
    put(o, "pubdate_data",
        stored.item_pubdate_data == now
            ? QStringLiteral("download time")
            : stored.item_pubdate_data.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return o;
}

int dump(const QString& path, const QString& address) {
    QList<TItem> items;
    TChannel channel;
    // Resetting the channel first means that fields the feed does not supply keep their reset
    // values. A file that is no feed still prints, with family "none", and the exit status is 0.
    reset_channel(channel);
    const FeedFamily family = parse_feed_file(path, items, channel, address);
    QJsonArray item_array;
    for (const TItem& item : items)
        item_array.append(item_json(item));
    QJsonObject root;
    root.insert(QLatin1String("family"), feed_family_name(family));
    root.insert(QLatin1String("channel"), channel_json(channel));
    root.insert(QLatin1String("items"), item_array);
    std::fputs(QJsonDocument(root).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}

int discover(const QString& address) {
    FeedSearchView view;
    // Progress messages go trimmed to stderr, so stdout holds only the accepted addresses.
    view.message = [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.trimmed().toUtf8().constData());
    };
    const FeedSearchResult result = search_feed_addresses(address, view);
    for (const QString& feed : result.accepted)
        std::puts(feed.toUtf8().constData());
    return 0;
}

int usage() {
    std::fputs("usage: feeddump FILE [FEED-ADDRESS]\n       feeddump --is-feed FILE\n"
               "       feeddump --discover ADDRESS\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Each option is recognised only with exactly one argument after it. No arguments, more than
    // two, or any other first argument starting with "--" prints the usage and exits with 2.
    if (args.size() == 2 && args.at(0) == QLatin1String("--is-feed")) {
        std::puts(is_feed_file(args.at(1)) ? "true" : "false");
        return 0;
    }
    if (args.size() == 2 && args.at(0) == QLatin1String("--discover"))
        return discover(args.at(1));
    if (args.isEmpty() || args.size() > 2 || args.at(0).startsWith(QLatin1String("--")))
        return usage();
    // args.value(1) gives an empty address when none is passed, so relative links are not resolved
    // against a feed address.
    return dump(args.at(0), args.value(1));
}
