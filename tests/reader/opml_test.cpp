/*
 * Checks OPML import and export against the reader's tree table. The fixture builds a folder tree
 * in which each channel keeps its feed address in the tree row and its site address in the channel
 * record. shape() flattens outlines into one string, so whole trees compare in one assertion. The
 * tests cover a round trip into a second, empty installation and a repeated import that must skip
 * what already exists. They also cover the window's menu commands, whose file paths come from the
 * test prompter and whose results and errors appear as prompter messages.
 */
#include "reader_fixture.h"

#include "storage/channel_store.h"
#include "storage/tree_store.h"
#include "wizard/opml.h"

#include <QFile>

namespace newsvane::test {
namespace {

class OpmlTest : public ReaderTest {
  protected:
    // Folder "Nauka" with a channel and a subfolder "Kosmos" with another;
    // a channel right under node 1.
    void build_tree() {
        // add_row with id 0 lets the store pick ids, so each parent is passed as the value
        // returned for it.
        const int nauka = add_row("Nauka", kKindFolder, kTreeRootId);
        const int kosmos = add_row("Kosmos", kKindFolder, nauka);
        add_feed("Fizyka", nauka, "http://127.0.0.1/fizyka.xml", "http://127.0.0.1/fizyka");
        add_feed("Gwiazdy & planety", kosmos, "http://127.0.0.1/gwiazdy.xml", "");
        add_feed("Wiadomości", kTreeRootId, "http://127.0.0.1/wiadomosci.xml", "http://127.0.0.1/");
    }
    // The channel record gets only the title and site; the feed address is written into the tree
    // row afterwards, and that is the value export gives as xml_url.
    void add_feed(const QString& name, int parent, const QString& address, const QString& site) {
        TChannel channel;
        channel.chnl_title = name;
        channel.chnl_link = site;
        save_channel(*db, channel);
        const int id = add_row(name, kKindChannel, parent, 0, 0, channel.chnl_id);
        db->exec_sql("UPDATE tb_kanaltree set kanal_channel_link=? WHERE kanal_id=?",
                     {address, id});
    }
    QString write_file(const QString& name, const QByteArray& text) {
        home.write(name, text);
        // Returns the full path, as the prompter and parse_opml need.
        return home.file(name);
    }
    int rows() { return scalar("SELECT count(*) FROM tb_kanaltree"); }
};

// The structure of outlines as one comparable text.
QString shape(const QList<OpmlOutline>& outlines) {
    QString text;
    for (const OpmlOutline& o : outlines)
        text += "[" + o.title + "|" + o.xml_url + "|" + o.html_url + shape(o.children) + "]";
    return text;
}

TEST_F(OpmlTest, ExportedTreeImportsIntoAnEmptyInstallationAsTheSameTree) {
    build_tree();
    const QList<OpmlOutline> exported = export_user_tree(*db);
    EXPECT_EQ(shape(exported),
              "[Nauka||[Fizyka|http://127.0.0.1/fizyka.xml|http://127.0.0.1/fizyka]"
              "[Kosmos||[Gwiazdy & planety|http://127.0.0.1/gwiazdy.xml|]]]"
              "[Wiadomości|http://127.0.0.1/wiadomosci.xml|http://127.0.0.1/]")
        << shape(exported).toStdString();
    const QByteArray file = write_opml(exported, "Newsvane");

    // A fresh home with its own connections and query module acts as a second installation that
    // shares nothing with db.
    TempHome other;
    other.write("sys.ini", "[db]\ndbtype=0\n");
    Connections other_data;
    QueryModule other_db(other_data, QueryModuleRole::reader);
    QList<OpmlOutline> read;
    QString error;
    ASSERT_TRUE(parse_opml(file, read, error)) << error.toStdString();
    const OpmlImportCounts counts = import_opml(other_db, read, kTreeRootId);
    // The welcome channel the new database already holds is not counted; only the three imported
    // feeds and the two folders are.
    EXPECT_EQ(counts.channels_added, 3);
    EXPECT_EQ(counts.folders_added, 2);
    // Site addresses come back when the channel's metadata is fetched; the
    // folders and channels are the same.
    QList<OpmlOutline> again = export_user_tree(other_db);
    // A lambda cannot name itself, so it takes itself as its first argument to recurse into
    // children.
    const auto drop_sites = [](auto& self, QList<OpmlOutline>& list) -> void {
        for (OpmlOutline& o : list) {
            o.html_url.clear();
            self(self, o.children);
        }
    };
    // The sites are cleared on a copy, so exported stays as written.
    QList<OpmlOutline> expected = exported;
    drop_sites(drop_sites, expected);
    drop_sites(drop_sites, again);
    EXPECT_EQ(shape(again), shape(expected));
    // New channels are due at once, with the default interval and retention.
    QList<TKanalTree> channels;
    load_tree_list(other_db, channels, TreeRows::visible_channels);
    ASSERT_EQ(channels.size(), 4); // the welcome channel and the three
    for (const TKanalTree& channel : channels) {
        if (channel.kanal_nazwa == "Witamy w Newsvane")
            continue;
        EXPECT_EQ(channel.kanal_uakt_okres, 8);
        EXPECT_EQ(channel.kanal_del_okres, 30);
        EXPECT_GT(channel.kanal_channel_id, 0);
        // A last update more than a day old makes each imported channel due at once; 8 and 30 are
        // what import gives, unlike the fixture's 60 and 30.
        EXPECT_LT(channel.kanal_uakt_last, QDateTime::currentDateTime().addDays(-1));
    }
}

TEST_F(OpmlTest, SecondImportSkipsSubscribedAddressesAndReusesFolders) {
    // The file mixes forms that import must accept: an upper-case XMLURL attribute, a title that
    // wins over text, and an address with surrounding spaces, which is stored trimmed, as the
    // count below checks.
    const QByteArray file = R"(<?xml version="1.0"?>
<opml version="1.0"><head><title>x</title></head><body>
  <outline text="Technika">
    <outline text="Linux" type="rss" XMLURL="http://127.0.0.1/linux.xml"/>
    <outline title="Sieć" text="ignored" xmlUrl=" http://127.0.0.1/siec.xml "/>
  </outline>
  <outline text="Bez katalogu" xmlUrl="http://127.0.0.1/solo.xml"/>
</body></opml>)";
    QList<OpmlOutline> outlines;
    QString error;
    ASSERT_TRUE(parse_opml(file, outlines, error));
    const int before = rows();
    OpmlImportCounts first = import_opml(*db, outlines, kTreeRootId);
    EXPECT_EQ(first.channels_added, 3);
    EXPECT_EQ(first.folders_added, 1);
    // Three channels and one folder make four new rows.
    EXPECT_EQ(rows(), before + 4);
    EXPECT_EQ(scalar("SELECT count(*) FROM tb_kanaltree WHERE kanal_nazwa=? AND "
                     "kanal_channel_link=?",
                     {"Sieć", "http://127.0.0.1/siec.xml"}),
              1);
    // The same outlines again: all three addresses are already subscribed and the Technika folder
    // exists, so nothing is added.
    OpmlImportCounts second = import_opml(*db, outlines, kTreeRootId);
    EXPECT_EQ(second.channels_added, 0);
    EXPECT_EQ(second.folders_added, 0);
    EXPECT_EQ(second.channels_skipped, 3);
    EXPECT_EQ(second.folders_skipped, 1);
    EXPECT_EQ(rows(), before + 4);
    EXPECT_EQ(opml_import_report(second),
              "Dodano kanałów: 0, katalogów: 0.\n"
              "Pominięto kanałów już subskrybowanych: 3, istniejących katalogów: 1.");
}

TEST_F(OpmlTest, MenuImportReportsAndMalformedFilesChangeNothing) {
    open_window();
    const int before = rows();
    // Each broken input must give exactly one read-failure message and leave the tree table
    // unchanged. The inputs are a cut-off document, a root that is not opml, an opml without a
    // body, a document declaring an external entity, and a path to a file that was never written.
    const struct {
        const char* name;
        QByteArray text;
    } broken[] = {
        {"cut.opml", "<?xml version=\"1.0\"?><opml><body><outline text=\"a\" xmlUrl=\"http://"
                     "127.0.0.1/a.xml\"/>"},
        {"rss.opml", "<rss version=\"2.0\"><channel><title>t</title></channel></rss>"},
        {"nobody.opml", "<opml version=\"2.0\"><head/></opml>"},
        {"entity.opml", "<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY x SYSTEM "
                        "\"file:///etc/passwd\">]><opml><body><outline text=\"&x;\" "
                        "xmlUrl=\"http://127.0.0.1/e.xml\"/></body></opml>"},
        {"missing.opml", {}},
    };
    for (const auto& file : broken) {
        prompter.messages.clear();
        // The missing case points at a name that nothing writes.
        prompter.open_file = QString::fromLatin1(file.name) == "missing.opml"
                                 ? home.file("nie-ma.opml")
                                 : write_file(file.name, file.text);
        window->importuj_opml();
        ASSERT_EQ(prompter.messages.size(), 1) << file.name;
        EXPECT_TRUE(prompter.messages.first().startsWith("Nie udało się odczytać pliku OPML: "))
            << file.name << ": " << prompter.messages.first().toStdString();
        EXPECT_EQ(rows(), before) << file.name;
    }

    prompter.messages.clear();
    prompter.open_file =
        write_file("ok.opml", "<opml version=\"2.0\"><body><outline text=\"Dobry\" "
                              "xmlUrl=\"http://127.0.0.1/dobry.xml\"/></body></opml>");
    // A valid one-channel file shows the opml_import_report text and adds a node with its caption.
    window->importuj_opml();
    EXPECT_EQ(prompter.messages,
              QStringList{"Dodano kanałów: 1, katalogów: 0.\n"
                          "Pominięto kanałów już subskrybowanych: 0, istniejących katalogów: 0."});
    EXPECT_NE(window->tree()->find_by_caption("Dobry"), nullptr);

    // Export through the menu writes what export_user_tree gives.
    prompter.save_file = home.file("out.opml");
    window->eksportuj_opml();
    QList<OpmlOutline> written;
    QString error;
    ASSERT_TRUE(parse_opml(home.read("out.opml"), written, error)) << error.toStdString();
    // The menu export must match export_user_tree for the current database, including the channel
    // just imported.
    EXPECT_EQ(shape(written), shape(export_user_tree(*db)));
    // With open_file empty, the file choice counts as cancelled, and no message appears.
    prompter.open_file.clear();
    prompter.messages.clear();
    window->importuj_opml(); // cancelled
    EXPECT_TRUE(prompter.messages.isEmpty());
}

} // namespace
} // namespace newsvane::test
