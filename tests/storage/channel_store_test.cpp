/*
 * Tests channel storage on both engines through the StorageTest fixture. It covers loading an id
 * with no row, inserting with an id from the counter, the cutting and stripping applied on save,
 * updating, setting the last build date and deleting.
 */
#include "storage_fixture.h"

#include "storage/channel_store.h"

using namespace newsvane;
using namespace newsvane::test;

class ChannelStore : public StorageTest {};
NEWSVANE_BOTH_ENGINES(ChannelStore);

TEST_P(ChannelStore, MissingRowGivesAResetRecord) {
    open();
    TChannel channel;
    channel.chnl_id = 5;
    channel.chnl_title = QStringLiteral("stale");
    // Id 0 has no row, so load_channel resets the whole record, clearing the stale id and title.
    load_channel(db(), 0, channel);
    EXPECT_EQ(channel.chnl_id, 0);
    EXPECT_TRUE(channel.chnl_title.isEmpty());
}

TEST_P(ChannelStore, InsertTakesTheCounterIdAndASecondSaveUpdates) {
    open();
    TChannel channel;
    channel.chnl_title = QStringLiteral("Tytuł \"w cudzysłowie\" i C:\\ukośnik");
    channel.chnl_link = QStringLiteral("http://127.0.0.1/");
    channel.chnl_copyright = QStringLiteral("&copy; <b>Wydawca</b> ") + QString(60, 'x');
    channel.chnl_description = QStringLiteral("<p>Opis</p>");
    channel.chnl_generator = QString(70, 'g');
    channel.chnl_skipDays_day = QStringLiteral("Saturday");
    ASSERT_TRUE(save_channel(db(), channel));
    EXPECT_EQ(channel.chnl_id, 2) << "row 1 is the welcome channel";
    EXPECT_EQ(channel.chnl_copyright.size(), 50);
    EXPECT_FALSE(channel.chnl_copyright.contains('<'));
    EXPECT_FALSE(channel.chnl_copyright.contains('&'));
    EXPECT_EQ(channel.chnl_generator, QString(50, 'g'));

    TChannel read;
    load_channel(db(), channel.chnl_id, read);
    EXPECT_EQ(read.chnl_id, channel.chnl_id);
    EXPECT_EQ(read.chnl_title, channel.chnl_title);
    EXPECT_EQ(read.chnl_copyright, channel.chnl_copyright);
    // The description is read back without its markup.
    EXPECT_EQ(read.chnl_description, QStringLiteral("Opis"));
    EXPECT_EQ(read.chnl_skipDays_day, QStringLiteral("Saturday"));

    read.chnl_title = QStringLiteral("Nowy");
    ASSERT_TRUE(save_channel(db(), read));
    // Still two rows: saving a record with a nonzero id updated row 2 instead of inserting a new
    // one.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_channel")), 2);
    set_last_build_date(db(), QStringLiteral("Sat, 07 Sep 2002 09:42:31 GMT"), read.chnl_id);
    load_channel(db(), read.chnl_id, read);
    EXPECT_EQ(read.chnl_title, QStringLiteral("Nowy"));
    EXPECT_EQ(read.chnl_lastBuildDate, QStringLiteral("Sat, 07 Sep 2002 09:42:31 GMT"));
    delete_channel(db(), read.chnl_id);
    // After the delete no row is found, so the reset record has id 0.
    load_channel(db(), read.chnl_id, read);
    EXPECT_EQ(read.chnl_id, 0);
}
