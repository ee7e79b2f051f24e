// The reader's store operations, two fetchers and vanechan on one database at
// once, over 50 channels served on 127.0.0.1: every item stored once, none
// lost, no id given twice, and no program reports an error.
#include "reliability_fixture.h"

#include "feeds/download.h"
#include "feeds/feed_reader.h"
#include "integration/folders.h"
#include "storage/counters.h"

#include <QDir>
#include <QElapsedTimer>

using namespace newsvane;
using namespace newsvane::test;

namespace {

constexpr int kChannels = 50;
constexpr int kItems = 8;
constexpr int kCatalogChannels = 5;

QString prefix_of(int i) {
    return QStringLiteral("c%1").arg(i);
}

} // namespace

class Concurrency : public ReliabilityTest {
  protected:
    // What the reader's manual update stores for one channel: its feed
    // downloaded, read and saved item by item.
    void reader_update(int channel_id, const QString& address, const QString& work_file) {
        if (!download_feed(address, work_file))
            return;
        QList<TItem> items;
        TChannel channel;
        parse_feed_file(QDir(tmp_folder()).filePath(work_file), items, channel);
        for (TItem& item : items) {
            item.item_chanel_id = channel_id;
            save_item(db(), item, SaveMode::primary);
        }
    }

    // The reader's own rows: a folder with a counter id, while vanechan and the
    // fetchers allocate tb_channel ids.
    int reader_folder(int n) {
        TKanalTree folder;
        folder.kanal_nazwa = QStringLiteral("Folder czytnika %1").arg(n);
        folder.kanal_typ = kKindFolder;
        folder.kanal_parent = kTreeRootId;
        save_tree_row(db(), folder);
        return folder.kanal_id;
    }

    void add_catalog_channel(int id, const std::string& feed) {
        TKanalTree node;
        node.kanal_id = id;
        node.kanal_nazwa = QString::fromStdString(feed);
        node.kanal_typ = kKindChannel;
        node.kanal_parent = kTreeRootId;
        node.kanal_newsvane = 1;
        node.kanal_channel_link = feeds_.url(feed);
        node.kanal_uakt_last = QDateTime::currentDateTime().addDays(-1);
        node.kanal_uakt_okres = 60;
        insert_tree_row(db(), node);
    }
};
NEWSVANE_BOTH_ENGINES(Concurrency);

TEST_P(Concurrency, ReaderTwoFetchersAndVanechanLoseAndDoubleNothing) {
    open(QueryModuleRole::reader);
    QList<int> channels;
    for (int i = 0; i < kChannels; ++i) {
        const std::string name = prefix_of(i).toStdString();
        feeds_.set(name, numbered_feed(prefix_of(i), kItems));
        // Tree ids from the counter, as the wizard takes them.
        channels.append(add_channel({next_id(db(), QStringLiteral("tb_kanaltree")), name, 7200}));
    }
    for (int i = 0; i < kCatalogChannels; ++i) {
        const std::string name = "kat" + std::to_string(i);
        feeds_.set(name, numbered_feed(QString::fromStdString(name), kItems));
        add_catalog_channel(40 + i, name);
    }
    const int channel_rows = count(QStringLiteral("SELECT count(*) FROM tb_channel"));

    QList<QProcess*> programs;
    for (const char* name : {"newsvanereader", "vanechan", "newsvanereader"}) {
        auto* process = new QProcess;
        process->start(staged_program(name));
        EXPECT_TRUE(process->waitForStarted()) << name;
        programs.append(process);
    }

    // Meanwhile the reader updates every channel itself and adds folders.
    QList<int> folder_ids;
    for (int i = 0; i < kChannels; ++i) {
        reader_update(channels[i], feeds_.url(prefix_of(i).toStdString()),
                      QStringLiteral("rel-reader.xml"));
        if (i % 5 == 0)
            folder_ids.append(reader_folder(i));
    }

    QElapsedTimer timer;
    timer.start();
    for (QProcess* process : programs) {
        while (process->state() != QProcess::NotRunning && timer.elapsed() < 180000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            process->waitForFinished(20);
        }
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->program().toStdString();
        const QString errors = QString::fromUtf8(process->readAllStandardError());
        EXPECT_TRUE(errors.isEmpty())
            << process->program().toStdString() << ": " << errors.toStdString();
        delete process;
    }
    EXPECT_TRUE(reported_.isEmpty()) << reported_.join('\n').toStdString();

    // A last pass of the fetcher finds nothing new to store.
    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_uakt_last=?"),
         {QDateTime::currentDateTime().addDays(-1)});
    close();
    const ProgramRun last = run_fetcher();
    EXPECT_EQ(last.exit_code, 0) << last.errors.toStdString();

    open(QueryModuleRole::reader);
    for (int i = 0; i < kChannels; ++i)
        expect_complete(channels[i], prefix_of(i), kItems);
    expect_unique_item_ids();

    // Every folder of the reader kept its own id; every catalog channel got
    // one metadata row, and no metadata id is shared.
    EXPECT_EQ(QSet<int>(folder_ids.begin(), folder_ids.end()).size(), folder_ids.size());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_nazwa LIKE ?"),
                    {QStringLiteral("Folder czytnika %")}),
              folder_ids.size());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_channel")),
              count(QStringLiteral("SELECT count(DISTINCT chnl_id) FROM tb_channel")));
    for (int i = 0; i < kCatalogChannels; ++i) {
        const TKanalTree node = tree_row(40 + i);
        EXPECT_GT(node.kanal_channel_id, 0) << node.kanal_nazwa.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE "
                                       "kanal_channel_id=?"),
                        {node.kanal_channel_id}),
                  1);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_channel")),
              channel_rows + kCatalogChannels)
        << "a metadata row made twice for one catalog channel";
}
