#pragma once

#include "fetcher/fetch_fixture.h"
#include "support/staged_program.h"

#include "storage/item_store.h"

#include <QDateTime>
#include <QProcess>
#include <QSet>

// The fetcher test base with what the reliability tests share: running the
// staged programs, feeds of numbered items, and the checks that nothing was
// lost or stored twice.
namespace newsvane::test {

// An RSS document of count items titled "<prefix> 1" ... "<prefix> count".
inline std::string numbered_feed(const QString& prefix, int count) {
    std::vector<FeedEntry> entries;
    for (int i = 1; i <= count; ++i)
        entries.push_back({QStringLiteral("%1 %2").arg(prefix).arg(i), QStringLiteral("opis")});
    return rss_document(prefix, entries);
}

struct ProgramRun {
    int exit_code = -1;
    QString errors; // what the program wrote on standard error
};

class ReliabilityTest : public FetcherTest {
  protected:
    // Runs a staged program of the test's installation to its end.
    ProgramRun run_program(const char* name) {
        QProcess process;
        ProgramRun run;
        run.exit_code = run_staged_program(process, name);
        run.errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    ProgramRun run_fetcher() { return run_program("newsvanereader"); }

    // True when the channel's update time is still the one it had before a pass.
    bool still_due(int tree_id, const QDateTime& before) {
        return qAbs(tree_row(tree_id).kanal_uakt_last.secsTo(before)) <= 1;
    }
    bool updated_since(int tree_id, const QDateTime& start) {
        return tree_row(tree_id).kanal_uakt_last >= start.addSecs(-1);
    }

    // The titles of the channel's items, each once; a title stored twice fails.
    QStringList titles_of(int channel_id) {
        QStringList titles;
        QSqlQuery query = db().open_query(
            QStringLiteral("SELECT item_title FROM tb_item WHERE item_chanel_id=?"), {channel_id});
        while (query.next())
            titles.append(query.value(0).toString());
        EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), titles.size())
            << "an item stored twice in channel " << channel_id;
        titles.sort();
        return titles;
    }

    // Every channel's items exactly "<name> 1" .. "<name> count", once each.
    void expect_complete(int channel_id, const QString& prefix, int count) {
        QStringList expected;
        for (int i = 1; i <= count; ++i)
            expected.append(QStringLiteral("%1 %2").arg(prefix).arg(i));
        expected.sort();
        EXPECT_EQ(titles_of(channel_id), expected) << prefix.toStdString();
    }

    // No item id is held by two rows (the engines' own keys already refuse
    // that; this also catches a table rebuilt without its key).
    void expect_unique_item_ids() {
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_item")),
                  count(QStringLiteral("SELECT count(DISTINCT item_id) FROM tb_item")));
    }
};

} // namespace newsvane::test
