#include "feeds/records.h"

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

TEST(ItemUid, KeepsTheChannelNumberAndTheAsciiLettersAndDigitsOfTheTitle) {
    const struct {
        int channel;
        QString title;
        QString key;
    } cases[] = {
        {12, "Nowa wersja 2.0!", "12Nowawersja20"},
        {12, "Nowa  wersja, 2.0", "12Nowawersja20"},
        {12, "Nową wersją 2.0", "12Nowwersj20"},
        {12, "Nowa wersja 2.0 ąłż", "12Nowawersja20"},
        {12, "NOWA wersja 2.0", "12NOWAwersja20"},
        {12, "", "12"},
        {12, "ąę – ł", "12"},
        {0, "Title 1", "Title1"},
        {-5, "Title 1", "Title1"},
        {0, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make_item_uid(item_with(c.channel, c.title)), c.key) << c.title.toStdString();
}

TEST(ItemUid, OlderFormTakesTheLinkOrElseTheGuid) {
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

    TItem fresh;
    EXPECT_EQ(fresh.item_id, 0);
    EXPECT_EQ(fresh.item_chanel_id, 0);

    TChannel channel;
    channel.chnl_id = 4;
    channel.chnl_title = "x";
    channel.chnl_skipDays_day = "Monday";
    reset_channel(channel);
    EXPECT_EQ(channel.chnl_id, 0);
    EXPECT_TRUE(channel.chnl_title.isEmpty());
    EXPECT_TRUE(channel.chnl_skipDays_day.isEmpty());
}
