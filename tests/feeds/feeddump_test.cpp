/*
 * Runs the feeddump program from the NEWSVANE_STAGE_DIR folder on feed fixtures and checks its
 * JSON output and exit codes. feeddump returns the exit code and standard output of one run, and
 * dump_fixture requires exit code 0 before parsing the output into a JSON object. The tests cover
 * single-byte encodings, which fields get printed, and the --is-feed mode together with the
 * handling of bad arguments.
 */
#include "support/temp_home.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using newsvane::test::fixture_path;

namespace {

// One run's result; exit_code keeps -1 unless the process ended normally.
struct ToolRun {
    int exit_code = -1;
    QByteArray out;
};

ToolRun feeddump(const QStringList& args) {
    const QString program = QDir(qEnvironmentVariable("NEWSVANE_STAGE_DIR")).filePath("feeddump");
    QProcess process;
    process.start(program, args);
    // The wait is capped at 30 seconds, and a crashed run is reported as -1 instead of whatever
    // exitCode would hold.
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput()};
}

QJsonObject dump_fixture(const char* name) {
    const ToolRun run = feeddump({fixture_path(QStringLiteral("feeds/") + name)});
    EXPECT_EQ(run.exit_code, 0) << name;
    // Output that is not a JSON object gives an empty object, so the field checks that follow fail
    // rather than crash.
    return QJsonDocument::fromJson(run.out).object();
}

} // namespace

TEST(Feeddump, PrintsPolishFeedsInEitherEncodingIntact) {
    const QString polish = QString::fromUtf8("Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ");
    for (const char* name : {"polish_windows1250.xml", "polish_iso88592.xml"}) {
        SCOPED_TRACE(name);
        const QJsonObject dump = dump_fixture(name);
        EXPECT_EQ(dump["family"].toString(), "rss") << name;
        EXPECT_EQ(dump["channel"]["chnl_title"].toString(), QString::fromUtf8("Kanał ") + polish);
        const QJsonArray items = dump["items"].toArray();
        ASSERT_EQ(items.size(), 1) << name;
        const QJsonObject item = items[0].toObject();
        EXPECT_EQ(item["item_title"].toString(), polish);
        // The expected uid is the title with its spaces removed and no channel prefix, the same
        // form make_item_uid gives in the records tests for a channel id of 0.
        EXPECT_EQ(item["uid"].toString(), QString(polish).remove(u' '));
        EXPECT_EQ(item["item_pubdate"].toString(), "Sun, 31 Jul 2005 12:29:29 GMT");
        // pubdate_data is printed as local time in this pattern, so the expectation converts the
        // same UTC instant to local time and formats it alike, which keeps the test independent of
        // the machine's zone.
        const QDateTime stored =
            QDateTime(QDate(2005, 7, 31), QTime(12, 29, 29), Qt::UTC).toLocalTime();
        EXPECT_EQ(item["pubdate_data"].toString(), stored.toString("yyyy-MM-dd HH:mm:ss"));
    }
}

TEST(Feeddump, ShowsOnlyNonEmptyFieldsOfEveryFamily) {
    const QJsonObject atom = dump_fixture("atom.xml");
    EXPECT_EQ(atom["family"].toString(), "atom");
    EXPECT_EQ(atom["channel"]["chnl_link"].toString(), "http://example.net/");
    // An absent key means the field was empty, since only non-empty fields are printed.
    EXPECT_FALSE(atom["channel"].toObject().contains("chnl_language"));
    const QJsonObject entry = atom["items"].toArray()[0].toObject();
    EXPECT_EQ(entry["item_guid"].toString(), "urn:uuid:1");
    EXPECT_FALSE(entry.contains("item_category"));
    // A false flag is left out like an empty text, while rss2_full below shows a true one printed
    // as a JSON boolean.
    EXPECT_FALSE(entry.contains("item_guidispermalink"));

    const QJsonObject rss = dump_fixture("rss2_full.xml");
    EXPECT_TRUE(rss["items"].toArray()[0].toObject()["item_guidispermalink"].toBool());
    EXPECT_EQ(dump_fixture("rdf.xml")["items"].toArray().size(), 2);

    const QJsonObject none = dump_fixture("not_a_feed.xml");
    EXPECT_EQ(none["family"].toString(), "none");
    EXPECT_TRUE(none["channel"].toObject().isEmpty());
    EXPECT_TRUE(none["items"].toArray().isEmpty());
}

TEST(Feeddump, AnswersIsFeedAndRefusesBadArguments) {
    const ToolRun yes = feeddump({"--is-feed", fixture_path("feeds/atom.xml")});
    EXPECT_EQ(yes.exit_code, 0);
    EXPECT_EQ(yes.out.trimmed(), "true");
    const ToolRun no = feeddump({"--is-feed", fixture_path("feeds/not_xml.txt")});
    EXPECT_EQ(no.out.trimmed(), "false");
    // Exit code 2 marks a usage error, both for no arguments and for an unknown option.
    EXPECT_EQ(feeddump({}).exit_code, 2);
    EXPECT_EQ(feeddump({"--bogus", "x"}).exit_code, 2);
}
