/*
 * Checks the log file that install_log_file adds in front of the existing message handler.
 * Warnings and criticals of this program's categories go to a file under the XDG state folder, one
 * stamped line each, which rotates past kLogFileLimit; whatever standard error would show still
 * reaches the earlier handler under the usual filter rules. A capture handler installed first
 * stands in for standard error, and each test gets its own temporary home, so each log starts
 * empty.
 */
#include "integration/log.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStringList>

namespace newsvane::test {
namespace {

// A category outside the newsvane names, used to show that other categories stay out of the file.
Q_LOGGING_CATEGORY(lcOther, "other.component")

// What reached the handler that was installed before the log file: what
// standard error would show.
QStringList& standard_error() {
    // Shared by every test; SetUp clears it before each one.
    static QStringList lines;
    return lines;
}

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    standard_error().append(message);
}

class LogFileTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The capture handler must be installed first so install_log_file finds it as the earlier
        // handler; the name passed appears in every log line.
        qInstallMessageHandler(capture);
        install_log_file(QStringLiteral("newsvanereader"));
    }
    void SetUp() override { standard_error().clear(); }
    // Resetting the filter rules keeps one test's rules from reaching the next.
    void TearDown() override { QLoggingCategory::setFilterRules(QString()); }

    QStringList log_lines() const {
        QFile file(log_file_path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TempHome home; // the log goes below its XDG_STATE_HOME
};

TEST_F(LogFileTest, LivesInTheStateFolder) {
    EXPECT_EQ(log_file_path(), home.file(QStringLiteral(".local/state/newsvane/newsvane.log")));
    // A relative XDG_STATE_HOME is ignored; the path stays absolute and keeps the same ending.
    qputenv("XDG_STATE_HOME", "relative/path");
    EXPECT_TRUE(log_file_path().endsWith(QStringLiteral("/.local/state/newsvane/newsvane.log")));
    EXPECT_FALSE(log_file_path().startsWith(QStringLiteral("relative")));
}

TEST_F(LogFileTest, WarningsAndErrorsOfOurCategoriesGetOneLineEach) {
    qCWarning(lcFetcher).noquote() << "kanał „Gazeta”: Serwer odpowiedział błędem HTTP 404.";
    // The message's line break becomes a space, so the critical stays on one line.
    qCCritical(lcStorage).noquote() << "statement failed:\nno such table";
    qCDebug(lcFetcher) << "debug stays out";
    qCInfo(lcFetcher) << "info stays out";
    qCWarning(lcOther) << "another program's category stays out";

    const QStringList lines = log_lines();
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    // Each line starts with a date and time stamp to the second, followed by a space.
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral(" newsvanereader ostrzeżenie newsvane.fetcher: kanał „Gazeta”: Serwer "
                       "odpowiedział błędem HTTP 404.")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(
        QStringLiteral(" newsvanereader błąd newsvane.storage: statement failed: no such table")))
        << lines[1].toStdString();
}

// Standard error shows what it showed before: our categories only where the
// rules turn them on, every other category as Qt's defaults have it.
TEST_F(LogFileTest, StandardErrorKeepsItsRules) {
    // With no rules our categories' warnings stay off standard error, while the other category
    // passes by Qt's defaults.
    qCWarning(lcFetcher) << "off";
    qCWarning(lcOther) << "other";
    EXPECT_EQ(standard_error(), QStringList{QStringLiteral("other")});

    standard_error().clear();
    QLoggingCategory::setFilterRules(QStringLiteral("newsvane.fetcher.warning=true"));
    qCWarning(lcFetcher).noquote() << "on";
    qCWarning(lcFeeds).noquote() << "still off";
    EXPECT_EQ(standard_error(), QStringList{QStringLiteral("on")});
    // The file holds "off", "on" and "still off" whatever the rules say; the other category is
    // never written.
    EXPECT_EQ(log_lines().size(), 3) << "the file has all three our warnings";

    standard_error().clear();
    QLoggingCategory::setFilterRules(QStringLiteral("newsvane.*=false"));
    qCWarning(lcFetcher).noquote() << "in the file only";
    EXPECT_TRUE(standard_error().isEmpty());
    EXPECT_TRUE(log_lines().last().endsWith(QStringLiteral("in the file only")));
}

// Past 1 MB the file becomes newsvane.log.1 (replacing an older one) and a
// new file starts, so the two stay under 2 MB.
TEST_F(LogFileTest, RotatesPastOneMegabyte) {
    const QString path = log_file_path();
    home.write(QStringLiteral(".local/state/newsvane/newsvane.log.1"), "older\n");
    // The log starts at kLogFileLimit − 149 bytes, so a short line still fits and the older .1
    // file keeps its 6 bytes.
    home.write(QStringLiteral(".local/state/newsvane/newsvane.log"),
               QByteArray(kLogFileLimit - 150, 'x') + '\n');
    qCWarning(lcFetcher).noquote() << "short";
    const qint64 full = QFileInfo(path).size();
    EXPECT_GT(full, kLogFileLimit - 149) << "a line that fits is appended";
    EXPECT_EQ(QFileInfo(path + QStringLiteral(".1")).size(), 6);

    // A 200-character line would push past the limit, so the full file replaces .1 and a new file
    // starts with this line alone.
    qCWarning(lcFetcher).noquote() << QString(200, QLatin1Char('y'));
    EXPECT_EQ(QFileInfo(path + QStringLiteral(".1")).size(), full) << "the full file moved";
    const QStringList lines = log_lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QString(200, QLatin1Char('y'))));
    EXPECT_LT(QFileInfo(path).size(), kLogFileLimit);
}

} // namespace
} // namespace newsvane::test
