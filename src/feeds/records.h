#pragma once

#include <QDateTime>
#include <QString>

// The three plain records in which a parsed feed travels through the system.
// Each field carries one database column and is named after it. An empty text
// means the value is absent.

// An enclosure of an item; no reader fills it and nothing stores it.
struct TEnclosure {
    int enclosure_id = 0;
    QString enclosure_url;
    QString enclosure_type;
    QString enclosure_title;
    int enclosure_length = 0;
};

// The channel-level data of one feed document, in tb_channel column order.
struct TChannel {
    int chnl_id = 0;
    QString chnl_title;
    QString chnl_link;
    QString chnl_description;
    QString chnl_language;
    QString chnl_copyright;
    QString chnl_lastBuildDate;
    QString chnl_image_title;
    QString chnl_image_url;
    QString chnl_image_link;
    QString chnl_image_width;
    QString chnl_image_height;
    QString chnl_image_description;
    QString chnl_generator;
    QString chnl_managingeditor;
    QString chnl_webmaster;
    QString chnl_ttl;
    QString chnl_pubdate;
    QString chnl_category;
    QString chnl_category_domain;
    QString chnl_docs;
    QString chnl_cloud_domain;
    QString chnl_cloud_port;
    QString chnl_cloud_path;
    QString chnl_cloud_registerprocedure;
    QString chnl_cloud_protocol;
    QString chnl_rating;
    QString chnl_textinput_title;
    QString chnl_textinput_description;
    QString chnl_textinput_name;
    QString chnl_textinput_link;
    QString chnl_skipHours_hour;
    QString chnl_skipDays_day;
};

// One entry of a feed, with its flags and its identity key.
struct TItem {
    int item_id = 0;
    int item_chanel_id = 0;
    QString item_title;
    QString item_link;
    bool item_guidispermalink = false;
    QString item_guid;
    QString item_pubdate;
    QDateTime item_pubdate_data;
    QString item_description;
    QString item_category;
    QString item_category_domain;
    QString item_author;
    TEnclosure enclosure;
    QString item_comments;
    QString item_source;
    QString item_source_url;
    int item_przeczytana = 0;
    int item_zakladka = 0;
    int item_nowy = 0;
    QDateTime item_pobrano;
    QString chnl_title;
    QString chnl_image_title;
    QString chnl_image_url;
    QString chnl_image_width;
    QString chnl_image_height;
    QString chnl_image_description;
    QString item_uid;
    int item_lowca = 0;
};

// Sets the id and every number to 0 and every text to empty.
void reset_enclosure(TEnclosure& enclosure);
// Sets chnl_id to 0 and every text to empty.
void reset_channel(TChannel& channel);
// Empties every text, clears the flags, resets the enclosure and sets
// item_pubdate_data and item_pobrano to the current local date-time.
// item_id and item_chanel_id are left as they are (0 in a new record).
void reset_item(TItem& item);
// As above with the given time in place of the current one (readers reset many items at once).
void reset_item(TItem& item, const QDateTime& now);

// The identity key by which the item store recognises an item already stored: the
// channel id (when above 0) followed by the trimmed guid, else the trimmed link, else the
// letters and digits (of any script) of the title, else the SHA-1 of the trimmed description
// and the date text. A key longer than 200 characters becomes "h:" and the SHA-1 of it.
// Computed from the fields as the item store writes them.
QString make_item_uid(const TItem& item);
// Older keys, kept for the schema upgrades that wrote them: the channel id followed by the
// ASCII letters and digits of the title, or of the trimmed link (the guid without a link).
QString make_item_uid_from_title(const TItem& item);
QString make_item_uid_from_link(const TItem& item);
