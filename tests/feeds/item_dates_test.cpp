/*
 * Tests the date helpers normalise_date_text, parse_item_date and store_date_rules. local builds a
 * wall-clock time in the machine's zone, and from_utc builds the instant at a given offset and
 * converts it to local time, so each expectation matches the parse result whatever zone the tests
 * run in. The tables list the accepted forms, the rejected ones, and the rules that fix the stored
 * date of a new item from its pubdate text and the fetch time.
 */
#include "feeds/text_cleanup.h"

#include <gtest/gtest.h>

namespace {

// The defaults make a date-only call mean local midnight, which is what date-only texts such as
// 2026-12 or 2026 must give.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// offset_minutes counts east of UTC: 10:00 at -300 is 15:00 UTC, and 10:00 at 330 is 04:30 UTC.
QDateTime from_utc(int y, int mo, int d, int h, int mi, int s, int offset_minutes = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::OffsetFromUTC, offset_minutes * 60)
        .toLocalTime();
}

} // namespace

TEST(ItemDates, NormaliseKeepsOnlyTheTwoMaskShapes) {
    // Only the two mask shapes, date or date with time, survive, with their spaces trimmed; the
    // shape is checked and not the values, so month 13 is kept, while ISO 8601 and RFC 822 texts
    // become empty.
    EXPECT_EQ(normalise_date_text(" 2005-07-31 12:29:29 "), "2005-07-31 12:29:29");
    EXPECT_EQ(normalise_date_text("2005-07-31"), "2005-07-31");
    EXPECT_EQ(normalise_date_text("2005-13-31"), "2005-13-31");
    EXPECT_EQ(normalise_date_text("2005-07-31T12:29:29Z"), "");
    EXPECT_EQ(normalise_date_text("Sun, 31 Jul 2005 12:29:29 GMT"), "");
    EXPECT_EQ(normalise_date_text(""), "");
}

TEST(ItemDates, ParsesLocalRfc822AndIso8601Forms) {
    // A numeric zone such as -0330 is hours and minutes west, so -210 minutes, and 10:00 there is
    // 13:30 UTC. A text with no zone, like the plain RFC 822 line or an ISO time without Z, is
    // read as local time. Two-digit years 94 and 05 read as 1994 and 2005, and the military
    // letters run from A at -60 to M at -720 and from N at +60 to Y at +720.
    const struct {
        QString text;
        QDateTime expected;
    } cases[] = {
        {"2005-07-31 12:29:29", local(2005, 7, 31, 12, 29, 29)},
        {"2005-07-31", local(2005, 7, 31)},
        {"Sun, 06 Nov 1994 08:49:37 GMT", from_utc(1994, 11, 6, 8, 49, 37)},
        {"sun, 6 NOV 1994 08:49:37 gmt", from_utc(1994, 11, 6, 8, 49, 37)},
        {"Sunday, 06 November 1994 08:49:37 UT", from_utc(1994, 11, 6, 8, 49, 37)},
        {"06 Nov 94 08:49 Z", from_utc(1994, 11, 6, 8, 49, 0)},
        {"Mon, 01 Aug 05 10:00:00 +0200", from_utc(2005, 8, 1, 10, 0, 0, 120)},
        {"Mon, 01 Aug 2005 10:00:00 +0530", from_utc(2005, 8, 1, 10, 0, 0, 330)},
        {"Mon, 01 Aug 2005 10:00:00 -0330", from_utc(2005, 8, 1, 10, 0, 0, -210)},
        {"Mon, 01 Aug 2005 10:00:00 EST", from_utc(2005, 8, 1, 10, 0, 0, -300)},
        {"Mon, 01 Aug 2005 10:00:00 EDT", from_utc(2005, 8, 1, 10, 0, 0, -240)},
        {"Mon, 01 Aug 2005 10:00:00 CST", from_utc(2005, 8, 1, 10, 0, 0, -360)},
        {"Mon, 01 Aug 2005 10:00:00 CDT", from_utc(2005, 8, 1, 10, 0, 0, -300)},
        {"Mon, 01 Aug 2005 10:00:00 MST", from_utc(2005, 8, 1, 10, 0, 0, -420)},
        {"Mon, 01 Aug 2005 10:00:00 MDT", from_utc(2005, 8, 1, 10, 0, 0, -360)},
        {"Mon, 01 Aug 2005 10:00:00 PST", from_utc(2005, 8, 1, 10, 0, 0, -480)},
        {"Mon, 01 Aug 2005 10:00:00 PDT", from_utc(2005, 8, 1, 10, 0, 0, -420)},
        {"Mon, 01 Aug 2005 10:00:00", local(2005, 8, 1, 10, 0, 0)},
        {"2005-07-31T12:29:29Z", from_utc(2005, 7, 31, 12, 29, 29)},
        {"2005-07-31t12:29:29z", from_utc(2005, 7, 31, 12, 29, 29)},
        {"2005-07-31T12:29:29+02:00", from_utc(2005, 7, 31, 12, 29, 29, 120)},
        {"2005-07-31T12:29:29-0500", from_utc(2005, 7, 31, 12, 29, 29, -300)},
        {"2005-07-31 12:29:29Z", from_utc(2005, 7, 31, 12, 29, 29)},
        {"2005-07-31T12:29Z", from_utc(2005, 7, 31, 12, 29, 0)},
        {"2005-07-31T12:29:29", local(2005, 7, 31, 12, 29, 29)},
        // Zone names of every continent, in any letter case; the ambiguous ones as
        // British summer time, India and US central.
        {"Mon, 14 Dec 2026 10:00:00 CET", from_utc(2026, 12, 14, 10, 0, 0, 60)},
        {"Mon, 14 Dec 2026 10:00:00 cest", from_utc(2026, 12, 14, 10, 0, 0, 120)},
        {"Mon, 14 Dec 2026 10:00:00 EET", from_utc(2026, 12, 14, 10, 0, 0, 120)},
        {"Mon, 14 Dec 2026 10:00:00 EEST", from_utc(2026, 12, 14, 10, 0, 0, 180)},
        {"Mon, 14 Dec 2026 10:00:00 WET", from_utc(2026, 12, 14, 10, 0, 0, 0)},
        {"Mon, 14 Dec 2026 10:00:00 WEST", from_utc(2026, 12, 14, 10, 0, 0, 60)},
        {"Mon, 14 Dec 2026 10:00:00 BST", from_utc(2026, 12, 14, 10, 0, 0, 60)},
        {"Mon, 14 Dec 2026 10:00:00 MSK", from_utc(2026, 12, 14, 10, 0, 0, 180)},
        {"Mon, 14 Dec 2026 10:00:00 IST", from_utc(2026, 12, 14, 10, 0, 0, 330)},
        {"Mon, 14 Dec 2026 10:00:00 JST", from_utc(2026, 12, 14, 10, 0, 0, 540)},
        {"Mon, 14 Dec 2026 10:00:00 KST", from_utc(2026, 12, 14, 10, 0, 0, 540)},
        {"Mon, 14 Dec 2026 10:00:00 AEST", from_utc(2026, 12, 14, 10, 0, 0, 600)},
        {"Mon, 14 Dec 2026 10:00:00 AEDT", from_utc(2026, 12, 14, 10, 0, 0, 660)},
        {"Mon, 14 Dec 2026 10:00:00 AKST", from_utc(2026, 12, 14, 10, 0, 0, -540)},
        {"Mon, 14 Dec 2026 10:00:00 HST", from_utc(2026, 12, 14, 10, 0, 0, -600)},
        {"Mon, 14 Dec 2026 10:00:00 A", from_utc(2026, 12, 14, 10, 0, 0, -60)},
        {"Mon, 14 Dec 2026 10:00:00 M", from_utc(2026, 12, 14, 10, 0, 0, -720)},
        {"Mon, 14 Dec 2026 10:00:00 N", from_utc(2026, 12, 14, 10, 0, 0, 60)},
        {"Mon, 14 Dec 2026 10:00:00 Y", from_utc(2026, 12, 14, 10, 0, 0, 720)},
        {"Mon, 14 Dec 2026 10:00:00 +01:00", from_utc(2026, 12, 14, 10, 0, 0, 60)},
        {"Mon, 14 Dec 2026 10:00:00 GMT+2", from_utc(2026, 12, 14, 10, 0, 0, 120)},
        {"Mon, 14 Dec 2026 10:00:00 +0100 (CET)", from_utc(2026, 12, 14, 10, 0, 0, 60)},
        // An unknown zone reads as UTC; no seconds, no weekday, a wrong weekday.
        {"Mon, 14 Dec 2026 10:00:00 XYZZYQ", from_utc(2026, 12, 14, 10, 0, 0)},
        {"Mon, 14 Dec 2026 10:00 CET", from_utc(2026, 12, 14, 10, 0, 0, 60)},
        {"14 Dec 2026 10:00:00 CET", from_utc(2026, 12, 14, 10, 0, 0, 60)},
        {"Fri, 14 Dec 2026 10:00:00 GMT", from_utc(2026, 12, 14, 10, 0, 0)},
        {"Mon Dec 14 10:00:00 2026", local(2026, 12, 14, 10, 0, 0)},
        // W3C-DTF partial dates and the basic ISO form.
        {"2026-12", local(2026, 12, 1)},
        {"2026", local(2026, 1, 1)},
        {"20261214T100000Z", from_utc(2026, 12, 14, 10, 0, 0)},
        {"2026-12-14T10:00:00.5+0100", from_utc(2026, 12, 14, 10, 0, 0, 60).addMSecs(500)},
    };
    // QDateTime equality compares instants, so a local expectation and a converted offset one
    // match whenever they name the same moment.
    for (const auto& c : cases)
        EXPECT_EQ(parse_item_date(c.text), c.expected) << c.text.toStdString();

    // Fractions of a second are kept to the millisecond: .257 adds 257 ms, just as .5 added 500 in
    // the table.
    const QDateTime fraction = parse_item_date("2005-07-31T12:29:29.257+02:00");
    EXPECT_EQ(fraction, from_utc(2005, 7, 31, 12, 29, 29, 120).addMSecs(257));
}

TEST(ItemDates, UnreadableOrImpossibleDatesGiveTheZeroDateTime) {
    // Each text either cannot be parsed or names an impossible date or time, such as February 30
    // or hour 25, and must give an invalid QDateTime; an ISO offset of +2 without minutes is
    // refused, though GMT+2 is accepted in the RFC 822 table.
    for (const QString text : {"", "   ", "yesterday", "2005-13-31", "2005-02-30 10:00:00",
                               "2005-07-31 25:00:00", "abcd-ef-gh", "Sun, 32 Jul 2005 12:00:00 GMT",
                               "Sun, 31 Foo 2005 12:00:00 GMT", "2005-07-31T12:29:29+2"}) {
        EXPECT_FALSE(parse_item_date(text).isValid()) << text.toStdString();
    }
}

TEST(ItemDates, StoreRulesFixTheDateOfANewItem) {
    // now stands for the fetch time handed to store_date_rules; every case must store it as
    // item_pobrano, and it is also the fallback for the stored date.
    const QDateTime now = local(2026, 3, 4, 5, 6, 7);
    // As the cases show, a date before 2000-01-01 or one that cannot be read is replaced by now; a
    // stored time of exactly midnight moves one second later, both for a date-only text and for
    // 2000-01-01 00:00:00; milliseconds are dropped; and a date up to exactly two days after now
    // is kept, while one second more falls back to now.
    const struct {
        QString pubdate;
        QDateTime stored;
    } cases[] = {
        {"2005-07-31 12:29:29", local(2005, 7, 31, 12, 29, 29)},
        {" 2005-07-31 ", local(2005, 7, 31, 0, 0, 1)},
        {"2005-07-31T12:29:29.750Z", from_utc(2005, 7, 31, 12, 29, 29)},
        {"1999-12-31 23:00:00", now},
        {"2000-01-01 00:00:00", local(2000, 1, 1, 0, 0, 1)},
        {"", now},
        {"not a date", now},
        {"2005-13-31", now},
        {"2026-03-06 05:06:07", local(2026, 3, 6, 5, 6, 7)}, // two days ahead: believed
        {"2026-03-06 05:06:08", now},                        // further: a wrong clock
        {"2030-01-01T00:00:00Z", now},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pubdate.toStdString());
        TItem item;
        // reset_item runs first so only item_pubdate differs between cases; reset_item sets
        // item_pobrano to the current clock, so the check below shows store_date_rules overwrites
        // it with now.
        reset_item(item);
        item.item_pubdate = c.pubdate;
        store_date_rules(item, now);
        EXPECT_EQ(item.item_pubdate_data, c.stored) << c.pubdate.toStdString();
        EXPECT_EQ(item.item_pobrano, now);
    }
}
