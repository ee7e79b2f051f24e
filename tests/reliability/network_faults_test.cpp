// Faults of the network and of the installation folder, met by the staged
// newsvanereader: the channel concerned stays due with nothing stored, the
// others are stored, and the next pass completes every channel.
#include "reliability_fixture.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>

using namespace newsvane;
using namespace newsvane::test;

namespace {

// /cut closes the connection halfway through the body while broken is set;
// /slow keeps quiet longer than the fetcher's read time-out (10 s) while
// broken is set. Otherwise both answer their feed whole.
class FaultyServer {
  public:
    FaultyServer() {
        server_.raw().Get("/cut", [this](const httplib::Request&, httplib::Response& res) {
            const std::string body = numbered_feed(QStringLiteral("Urwany"), 5);
            if (!broken) {
                res.set_content(body, "text/xml");
                return;
            }
            res.set_content_provider(
                body.size(), "text/xml", [body](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset > 0)
                        return false; // the connection closes with the rest unsent
                    sink.write(body.data(), body.size() / 2);
                    return true;
                });
        });
        server_.raw().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            if (broken)
                std::this_thread::sleep_for(std::chrono::seconds(13));
            res.set_content(numbered_feed(QStringLiteral("Powolny"), 4), "text/xml");
        });
        server_.start();
    }
    QString url(const char* path) const { return server_.url(QString::fromLatin1(path)); }

    std::atomic<bool> broken{true};

  private:
    HttpServer server_;
};

} // namespace

class NetworkFaults : public ReliabilityTest {
  protected:
    void set_address(int tree_id, const QString& address) {
        exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_channel_link=? WHERE kanal_id=?"),
             {address, tree_id});
    }
    void make_due(int tree_id) {
        exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_uakt_last=? WHERE kanal_id=?"),
             {QDateTime::currentDateTime().addDays(-1), tree_id});
    }
};
NEWSVANE_BOTH_ENGINES(NetworkFaults);

TEST_P(NetworkFaults, BrokenAnswersLeaveTheirChannelsDueUntilAPassSucceeds) {
    FaultyServer faulty;
    feeds_.set("good", numbered_feed(QStringLiteral("Dobry"), 3));
    open(QueryModuleRole::reader);
    const int good = add_channel({5001, "good", 7200});
    const int cut = add_channel({5002, "cut", 7200});
    const int slow = add_channel({5003, "slow", 7200});
    const int dns = add_channel({5004, "dns", 7200});
    set_address(5002, faulty.url("/cut"));
    set_address(5003, faulty.url("/slow"));
    set_address(5004, QStringLiteral("http://nonexistent.invalid/feed.xml"));
    QList<QDateTime> before;
    for (int id : {5002, 5003, 5004})
        before.append(tree_row(id).kanal_uakt_last);
    close();

    const QDateTime start = QDateTime::currentDateTime();
    ProgramRun run = run_fetcher();
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    open(QueryModuleRole::reader);
    expect_complete(good, QStringLiteral("Dobry"), 3);
    EXPECT_TRUE(updated_since(5001, start));
    for (int channel : {cut, slow, dns})
        EXPECT_EQ(items_of(channel), 0) << channel;
    EXPECT_TRUE(still_due(5002, before[0]));
    EXPECT_TRUE(still_due(5003, before[1]));
    EXPECT_TRUE(still_due(5004, before[2]));

    faulty.broken = false;
    feeds_.set("dns", numbered_feed(QStringLiteral("Nazwa"), 2));
    set_address(5004, feeds_.url("dns"));
    close();
    run = run_fetcher();
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    open(QueryModuleRole::reader);
    expect_complete(good, QStringLiteral("Dobry"), 3);
    expect_complete(cut, QStringLiteral("Urwany"), 5);
    expect_complete(slow, QStringLiteral("Powolny"), 4);
    expect_complete(dns, QStringLiteral("Nazwa"), 2);
    expect_unique_item_ids();
}

// tmp/ missing is made anew. tmp/ that is no folder of the user's (a plain
// file, a link to another folder) is never written through: the fetcher works
// in a private folder under XDG_RUNTIME_DIR instead, and the linked folder
// keeps exactly what it held.
TEST_P(NetworkFaults, TmpFolderMissingOrNotARealFolder) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"));
    feeds_.set("a", numbered_feed(QStringLiteral("Pierwszy"), 2));
    feeds_.set("b", numbered_feed(QStringLiteral("Drugi"), 2));
    open(QueryModuleRole::reader);
    const int a = add_channel({5001, "a", 7200});
    const int b = add_channel({5002, "b", 7200});
    close();
    const QString tmp = home_.file(QStringLiteral("tmp"));

    QDir(tmp).removeRecursively();
    ProgramRun run = run_fetcher();
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    open(QueryModuleRole::reader);
    expect_complete(a, QStringLiteral("Pierwszy"), 2);
    expect_complete(b, QStringLiteral("Drugi"), 2);
    close();

    QDir(tmp).removeRecursively();
    home_.write(QStringLiteral("tmp"), "not a folder");
    feeds_.set("b", numbered_feed(QStringLiteral("Drugi"), 3));
    open(QueryModuleRole::reader);
    make_due(5002);
    close();
    run = run_fetcher();
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    EXPECT_EQ(home_.read(QStringLiteral("tmp")), "not a folder");
    open(QueryModuleRole::reader);
    expect_complete(b, QStringLiteral("Drugi"), 3);
    close();

    QFile::remove(tmp);
    const QString elsewhere = home_.file(QStringLiteral("elsewhere"));
    home_.write(QStringLiteral("elsewhere/123tmp2.xml"), "the user's own");
    home_.write(QStringLiteral("elsewhere/notes-tmp3.txt"), "the user's own");
    ASSERT_TRUE(QFile::link(elsewhere, tmp));
    feeds_.set("a", numbered_feed(QStringLiteral("Pierwszy"), 4));
    open(QueryModuleRole::reader);
    make_due(5001);
    close();
    run = run_program("vanechan");
    run = run_fetcher();
    EXPECT_EQ(run.exit_code, 0) << run.errors.toStdString();
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("123tmp2.xml"), QStringLiteral("notes-tmp3.txt")}));
    open(QueryModuleRole::reader);
    expect_complete(a, QStringLiteral("Pierwszy"), 4);
}
