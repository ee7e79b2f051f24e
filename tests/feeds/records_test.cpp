/*
 * Tests the item and channel records: make_item_uid and its two older forms, which build the key
 * that decides whether two items are the same, and reset_item and reset_channel. item_with makes a
 * reset item with only the channel id, title, link and guid set, so the cases differ in just those
 * fields. sha1 gives the hex SHA-1 of a text's UTF-8 bytes, the digest the expected keys are
 * written with.
 */
#include "feeds/records.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

TItem item_with(int channel_id, const QString& title, const QString& link = {},
                const QString& guid = {}) {
    TItem item;
    reset_item(item);
    item.item_chanel_id = channel_id;
    item.item_title = title;
    item.item_link = link;
    item.item_guid = guid;
    return item;
}

} // namespace

QString sha1(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

TEST(ItemUid, TakesTheGuidElseTheLinkElseTheTitleElseADigest) {
    TItem untitled = item_with(7, "", "", "");
    untitled.item_description = " Opis ";
    untitled.item_pubdate = "Mon, 14 Dec 2026 10:00:00 CET";
    // make_item_uid takes the first non-blank of guid, link and title, trimmed, and prefixes the
    // channel id unless it is 0 or negative; a title keeps only its letters and digits, in any
    // script, so channel 12 with "Nowa wersja 2.0!" gives 12Nowawersja20. When all three are
    // blank, the trimmed description and the pubdate joined by a newline are hashed, as in the
    // untitled case.
    const struct {
        TItem item;
        QString key;
    } cases[] = {
        {item_with(12, "Tytuł", " http://a.pl/1 ", "  urn:x:1 "), "12urn:x:1"},
        {item_with(12, "Tytuł", " http://a.pl/1 ", "   "), "12http://a.pl/1"},
        {item_with(12, "Nowa wersja 2.0!", "", ""), "12Nowawersja20"},
        {item_with(12, "Nową wersją 2.0", "", ""), "12Nowąwersją20"},
        {item_with(12, "NOWA wersja", "", ""), "12NOWAwersja"},
        {item_with(3, "Новости дня №5", "", ""), "3Новостидня5"},
        {item_with(3, "今日新闻：第1条", "", ""), "3今日新闻第1条"},
        {item_with(3, "𠀀𠀁 x", "", ""), "3𠀀𠀁x"}, // characters beyond 16 bits stay whole
        {item_with(0, "Title 1", "", ""), "Title1"},
        {item_with(-5, "", "http://a.pl/", ""), "http://a.pl/"},
        {untitled, "7" + sha1("Opis\nMon, 14 Dec 2026 10:00:00 CET")},
        {item_with(9, "", "", "x"), "9x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make_item_uid(c.item), c.key) << c.item.item_title.toStdString();
}

TEST(ItemUid, KeysAbove200CharactersBecomeADigest) {
    const QString guid_200 = QString(197, u'g');
    // The 200-character limit counts the channel prefix: three digits plus 197 guid characters
    // make exactly 200 and are kept, while one character more turns the whole key into h: followed
    // by the SHA-1 of the full 201-character key, prefix included.
    EXPECT_EQ(make_item_uid(item_with(123, "", "", guid_200)), "123" + guid_200);
    const QString long_key = "123" + guid_200 + u'g';
    EXPECT_EQ(make_item_uid(item_with(123, "", "", guid_200 + u'g')), "h:" + sha1(long_key));
}

TEST(ItemUid, ItemsAreTheSameExactlyWhenTheirKeysAre) {
    // An edited title under the same guid is the same item; a repeated title under a new
    // guid is a new one.
    EXPECT_EQ(make_item_uid(item_with(4, "Pogoda", "", "g1")),
              make_item_uid(item_with(4, "Pogoda na dziś", "", "g1")));
    EXPECT_NE(make_item_uid(item_with(4, "Pogoda na dziś", "", "g1")),
              make_item_uid(item_with(4, "Pogoda na dziś", "", "g2")));
    // Even with no text at all the digest key still carries the channel id, so empty items of two
    // channels differ.
    EXPECT_NE(make_item_uid(item_with(4, "", "", "")), make_item_uid(item_with(5, "", "", "")));
}

TEST(ItemUid, TitleFormKeepsOnlyAsciiLettersAndDigits) {
    // The title form drops every non-ASCII letter, so the Polish ą and ę vanish from the key, and
    // a title with only such letters and punctuation gives an empty key.
    EXPECT_EQ(make_item_uid_from_title(item_with(12, "Nową wersją 2.0!")), "12Nowwersj20");
    EXPECT_EQ(make_item_uid_from_title(item_with(0, "ąę – ł")), "");
}

TEST(ItemUid, OlderFormTakesTheLinkOrElseTheGuid) {
    // The older form keeps only the ASCII letters and digits of the trimmed link, falls back to
    // the guid when the link is blank, and gives an empty key when both are.
    EXPECT_EQ(make_item_uid_from_link(item_with(3, "T", "  http://a.pl/x?id=1 ", "g")),
              "3httpaplxid1");
    EXPECT_EQ(make_item_uid_from_link(item_with(3, "T", "   ", " urn:uuid:5 ")), "3urnuuid5");
    EXPECT_EQ(make_item_uid_from_link(item_with(0, "T", "", "")), "");
}

TEST(Records, ResetEmptiesTextsAndClearsFlagsButKeepsItemIds) {
    TItem item;
    item.item_id = 7;
    item.item_chanel_id = 9;
    item.item_title = "t";
    item.item_description = "d";
    item.item_guidispermalink = true;
    item.item_nowy = item.item_lowca = item.item_przeczytana = item.item_zakladka = 1;
    item.enclosure.enclosure_url = "u";
    item.enclosure.enclosure_length = 5;
    const QDateTime before = QDateTime::currentDateTime();
    reset_item(item);
    // Both ids survive the reset while texts, flags and the enclosure are cleared; both dates are
    // set to the current clock, so they are only checked against the time around the call.
    EXPECT_EQ(item.item_id, 7);
    EXPECT_EQ(item.item_chanel_id, 9);
    EXPECT_TRUE(item.item_title.isEmpty());
    EXPECT_TRUE(item.item_description.isEmpty());
    EXPECT_FALSE(item.item_guidispermalink);
    EXPECT_EQ(item.item_nowy + item.item_lowca + item.item_przeczytana + item.item_zakladka, 0);
    EXPECT_TRUE(item.enclosure.enclosure_url.isEmpty());
    EXPECT_EQ(item.enclosure.enclosure_length, 0);
    EXPECT_GE(item.item_pubdate_data, before);
    EXPECT_GE(item.item_pobrano, before);
    EXPECT_LE(item.item_pobrano.secsTo(QDateTime::currentDateTime()), 1);

    // A default-constructed item starts with both ids at 0.
    TItem fresh;
    EXPECT_EQ(fresh.item_id, 0);
    EXPECT_EQ(fresh.item_chanel_id, 0);

    TChannel channel;
    channel.chnl_id = 4;
    channel.chnl_title = "x";
    channel.chnl_skipDays_day = "Monday";
    reset_channel(channel);
    // Unlike reset_item, reset_channel clears the channel's id as well.
    EXPECT_EQ(channel.chnl_id, 0);
    EXPECT_TRUE(channel.chnl_title.isEmpty());
    EXPECT_TRUE(channel.chnl_skipDays_day.isEmpty());
}
