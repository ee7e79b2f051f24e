// The golden files of tests/fixtures/feeds/real-world: each NAME.xml is a small feed as
// found on the internet, NAME.expected.json what feeddump prints for it (in UTC). A new
// case is a new pair of files.

#include "support/temp_home.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using newsvane::test::fixture_path;

namespace {

// Runs feeddump with TZ set to UTC in a copy of the current environment, so the local dates it
// prints match golden files written in UTC; a failed run gives an empty object, which compare then
// reports field by field.
QJsonObject feeddump_in_utc(const QString& path) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(environment);
    process.start(QDir(qEnvironmentVariable("NEWSVANE_STAGE_DIR")).filePath("feeddump"), {path});
    process.waitForFinished(30000);
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// An unreadable or non-object file gives an empty object, so every actual field turns up as a
// difference.
QJsonObject read_json(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Renders a value for a difference line: an absent field as (absent), a string in quotes, anything
// else as compact JSON. The value is wrapped in a one-element array because a QJsonDocument holds
// only an array or an object, and mid(1) with chopped(1) strips the brackets, so 5 prints as 5 and
// true as true.
QString shown(const QJsonValue& value) {
    if (value.isUndefined())
        return QStringLiteral("(absent)");
    if (value.isString())
        return u'"' + value.toString() + u'"';
    return QString::fromUtf8(
        QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

// Every field where actual differs from expected, one line each: its path and both values.
void compare(const QJsonValue& expected, const QJsonValue& actual, const QString& path,
             QStringList& differences) {
    // Objects are compared over the union of both key sets, so a field missing on either side
    // becomes a line against (absent).
    if (expected.isObject() && actual.isObject()) {
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        QStringList keys = e.keys() + a.keys();
        keys.removeDuplicates();
        for (const QString& key : keys)
            compare(e.value(key), a.value(key), path + u'.' + key, differences);
    } else if (expected.isArray() && actual.isArray()) {
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        // Arrays are walked to the longer length with Undefined padding the shorter side, so an
        // extra or missing item shows as (absent) at its index, as in NAME.xml.items[2].
        for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i)
            compare(i < e.size() ? e.at(i) : QJsonValue(QJsonValue::Undefined),
                    i < a.size() ? a.at(i) : QJsonValue(QJsonValue::Undefined),
                    path + QStringLiteral("[%1]").arg(i), differences);
    } else if (expected != actual) {
        differences << path + QStringLiteral(": expected ") + shown(expected) +
                           QStringLiteral(", got ") + shown(actual);
    }
}

} // namespace

TEST(RealWorldFeeds, EveryGoldenFileReadsAsExpected) {
    const QDir folder(fixture_path(QStringLiteral("feeds/real-world")));
    const QStringList feeds = folder.entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_FALSE(feeds.isEmpty()) << folder.path().toStdString();
    for (const QString& feed : feeds) {
        // The golden file for NAME.xml is NAME.expected.json, found by replacing .xml in the
        // feed's name.
        const QString expected_path =
            folder.filePath(QString(feed).replace(QStringLiteral(".xml"), ".expected.json"));
        ASSERT_TRUE(QFile::exists(expected_path)) << expected_path.toStdString();
        QStringList differences;
        compare(read_json(expected_path), feeddump_in_utc(folder.filePath(feed)), feed,
                differences);
        // All differences of one feed are printed together, one per line, and the loop goes on to
        // the next feed.
        EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
    }
}
