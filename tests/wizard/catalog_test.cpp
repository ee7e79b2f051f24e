// The catalog document, the refresh that merges it and the splash that runs it.
#include "page_server.h"
#include "storage/storage_fixture.h"

#include "storage/tree_store.h"
#include "wizard/catalog_file.h"
#include "wizard/catalog_refresh.h"
#include "wizard/splash_window.h"

#include "integration/settings_file.h"

namespace newsvane::test {
namespace {

// Wraps entry elements in the XML prolog and the KanalyNewsvane root element that the parser looks
// for.
QByteArray catalog(const QByteArray& entries) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KanalyNewsvane>\n" + entries +
           "</KanalyNewsvane>\n";
}

// Builds one KanalTreePozycja element with an id, name, type and parent, kanal_ukryty and
// kanal_newsvane set to 1, and any extra elements placed before the closing tag. The tests build
// category 31 as type 2 with parent -1 and leave channels at the defaults, type 3 under 31.
QByteArray entry(int id, const QByteArray& name, int type = 3, int parent = 31,
                 const QByteArray& extra = {}) {
    return "<KanalTreePozycja><kanal_id>" + QByteArray::number(id) + "</kanal_id><kanal_nazwa>" +
           name + "</kanal_nazwa><kanal_typ>" + QByteArray::number(type) +
           "</kanal_typ><kanal_parent>" + QByteArray::number(parent) +
           "</kanal_parent><kanal_ukryty>1</kanal_ukryty><kanal_newsvane>1</kanal_newsvane>" +
           extra + "</KanalTreePozycja>\n";
}

TEST(CatalogFile, ReadsEveryFieldWithDefaultsForEmptyElements) {
    TempHome home;
    // The text mixes the letter case of element names and includes CDATA, entities and the unknown
    // element <inne>. The expectations show that names match regardless of case, text is decoded
    // and unknown elements are skipped.
    home.write(QStringLiteral("c.xml"), R"(<?xml version="1.0"?>
<kanalynewsvane><KanalyNewsvane>
<KANALTREEPOZYCJA>
  <Kanal_Id>120</Kanal_Id><kanal_nazwa><![CDATA[Kanał & co]]></kanal_nazwa><kanal_typ>3</kanal_typ>
  <kanal_parent>31</kanal_parent><kanal_nieprzeczytane>2</kanal_nieprzeczytane>
  <kanal_del_okres>45</kanal_del_okres><kanal_del_last>2024-02-03</kanal_del_last>
  <kanal_order>7</kanal_order><kanal_channel_id>0</kanal_channel_id>
  <kanal_channel_link>http://h/rss?a=1&amp;b=2</kanal_channel_link>
  <kanal_aktualizowac>1</kanal_aktualizowac><kanal_uakt_last>2024-02-03 10:20:30</kanal_uakt_last>
  <kanal_uakt_okres>15</kanal_uakt_okres><kanal_powiadomienia>0</kanal_powiadomienia>
  <kanal_ukryty>1</kanal_ukryty><kanal_newsvane>1</kanal_newsvane>
  <kanal_autoryzacja_user>u</kanal_autoryzacja_user>
  <kanal_autoryzacja_password>p</kanal_autoryzacja_password><inne>x</inne>
</KANALTREEPOZYCJA>
<KanalTreePozycja><kanal_id>121</kanal_id><kanal_nazwa/><kanal_powiadomienia></kanal_powiadomienia>
  <kanal_del_last>wczoraj</kanal_del_last></KanalTreePozycja>
</KanalyNewsvane></kanalynewsvane>
)");
    const auto entries = parse_catalog_file(home.file(QStringLiteral("c.xml")));
    ASSERT_TRUE(entries.has_value());
    // The outer element is no catalog: the document's top-level catalog is empty.
    EXPECT_TRUE(entries->isEmpty());

    // The same text without the wrapper makes KanalyNewsvane the root, so both entries are read.
    home.write(QStringLiteral("d.xml"), home.read(QStringLiteral("c.xml"))
                                            .replace("<kanalynewsvane>", "")
                                            .replace("</kanalynewsvane>", ""));
    const auto read = parse_catalog_file(home.file(QStringLiteral("d.xml")));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 2);
    const TKanalTree& a = read->at(0);
    EXPECT_EQ(a.kanal_id, 120);
    EXPECT_EQ(a.kanal_nazwa, QStringLiteral("Kanał & co"));
    EXPECT_EQ(a.kanal_typ, 3);
    EXPECT_EQ(a.kanal_parent, 31);
    EXPECT_EQ(a.kanal_nieprzeczytane, 2);
    EXPECT_EQ(a.kanal_del_okres, 45);
    // A date without a time is read as midnight.
    EXPECT_EQ(a.kanal_del_last, QDateTime(QDate(2024, 2, 3), QTime(0, 0)));
    EXPECT_EQ(a.kanal_order, 7);
    EXPECT_EQ(a.kanal_channel_link, QStringLiteral("http://h/rss?a=1&b=2"));
    EXPECT_EQ(a.kanal_aktualizowac, 1);
    EXPECT_EQ(a.kanal_uakt_last, QDateTime(QDate(2024, 2, 3), QTime(10, 20, 30)));
    EXPECT_EQ(a.kanal_uakt_okres, 15);
    EXPECT_EQ(a.kanal_powiadomienia, 0);
    EXPECT_EQ(a.kanal_ukryty, 1);
    EXPECT_EQ(a.kanal_newsvane, 1);
    EXPECT_EQ(a.kanal_autoryzacja_user, QStringLiteral("u"));
    EXPECT_EQ(a.kanal_autoryzacja_password, QStringLiteral("p"));
    const TKanalTree& b = read->at(1);
    EXPECT_EQ(b.kanal_id, 121);
    EXPECT_TRUE(b.kanal_nazwa.isEmpty());
    // An empty kanal_powiadomienia gives its default, 1, while entry a's explicit 0 is kept.
    EXPECT_EQ(b.kanal_powiadomienia, 1);
    // An unreadable kanal_del_last keeps the default, now.
    EXPECT_LE(qAbs(b.kanal_del_last.secsTo(QDateTime::currentDateTime())), 60);
}

TEST(CatalogFile, DocumentsWithoutACatalogOrWithBadValues) {
    TempHome home;
    // The flag is whether parsing returns a value. Unparseable text and a document without a
    // catalog give an empty list, a bad integer or a bad kanal_uakt_last rejects the whole
    // document, and a bad kanal_del_last only falls back to its default.
    const std::pair<QByteArray, bool> cases[] = {
        {"not xml at all", true},                  // no entries
        {"<?xml version=\"1.0\"?><other/>", true}, // no catalog
        {catalog(entry(40, "a") + entry(41, "b", 3, 31, "<kanal_order>x</kanal_order>")), false},
        {catalog(entry(40, "a", 3, 31, "<kanal_uakt_last>jutro</kanal_uakt_last>")), false},
        {catalog(entry(40, "a", 3, 31, "<kanal_del_last>jutro</kanal_del_last>")), true},
    };
    for (const auto& [text, readable] : cases) {
        home.write(QStringLiteral("c.xml"), text);
        const auto entries = parse_catalog_file(home.file(QStringLiteral("c.xml")));
        EXPECT_EQ(entries.has_value(), readable) << text.toStdString();
    }
    // A missing file also gives an empty list rather than no value.
    EXPECT_TRUE(parse_catalog_file(home.file(QStringLiteral("missing.xml")))->isEmpty());
}

TEST(CatalogFile, SampleCatalogHoldsCategoriesAndChannelsOfTheCatalogRange) {
    const auto entries = parse_catalog_file(QStringLiteral(NEWSVANE_SAMPLE_CATALOG));
    ASSERT_TRUE(entries.has_value());
    ASSERT_GE(entries->size(), 6);
    QSet<int> ids;
    for (const TKanalTree& row : *entries) {
        EXPECT_GE(row.kanal_id, kFirstCatalogId);
        EXPECT_LE(row.kanal_id, kLastCatalogId);
        EXPECT_EQ(row.kanal_newsvane, 1);
        EXPECT_FALSE(row.kanal_nazwa.isEmpty());
        if (row.kanal_typ == kKindChannel) {
            // A parent must be an id already seen, so in the sample file every folder comes before
            // its channels.
            EXPECT_TRUE(ids.contains(row.kanal_parent)) << row.kanal_id;
            EXPECT_TRUE(row.kanal_channel_link.startsWith(QStringLiteral("https://")));
        } else {
            EXPECT_EQ(row.kanal_typ, kKindFolder);
            EXPECT_EQ(row.kanal_parent, -1);
        }
        ids.insert(row.kanal_id);
    }
}

class CatalogRefreshTest : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        open();
    }
    // Serves the catalog text as a file:// address from the test's folder.
    QString catalog_file(const QByteArray& text) {
        // Every call writes the same path, so a later call replaces the earlier catalog behind the
        // same address.
        home_.write(QStringLiteral("serwer/kanaly.xml"), text);
        return QUrl::fromLocalFile(home_.file(QStringLiteral("serwer/kanaly.xml"))).toString();
    }
    TKanalTree row(int id) {
        TKanalTree r;
        // Preset to -1 so a test can tell that an id was not filled in by load_tree_row; the abort
        // test checks this for entry 41.
        r.kanal_id = -1;
        load_tree_row(db(), id, r);
        return r;
    }
};

TEST_P(CatalogRefreshTest, InsertsOnlyNewEntriesAndLeavesExistingOnesUntouched) {
    const QString first = catalog_file(catalog(entry(31, "Kategoria", 2, -1) + entry(40, "Stary")));
    // The first refresh inserts the category and entry 40 and returns the count of inserted
    // entries.
    EXPECT_EQ(uaktualnij_kanaly_newsvane(db(), first, QLatin1String(kCatalogFile)), 2);
    // Clears the new-entry flag of both rows, so afterwards only the rows of the second refresh
    // carry it.
    exec(QStringLiteral("UPDATE tb_kanaltree SET kanal_nowykanal=0"));

    QStringList reports;
    CatalogRefreshReport report;
    report.new_entry_found = [&](const TKanalTree&) { reports << QStringLiteral("nowy"); };
    report.inserting = [&](const TKanalTree& e) { reports << e.kanal_nazwa; };
    const QString second = catalog_file(
        catalog(entry(31, "Kategoria", 2, -1) +
                entry(40, "Zmieniony", 3, 31, "<kanal_channel_link>http://x</kanal_channel_link>") +
                entry(41, "Nowy A") + entry(42, "Nowy B")));
    EXPECT_EQ(uaktualnij_kanaly_newsvane(db(), second, QLatin1String(kCatalogFile), report), 2);
    // new_entry_found runs for every new entry before inserting runs for any of them, so both
    // "nowy" markers come before the names.
    EXPECT_EQ(reports, (QStringList{QStringLiteral("nowy"), QStringLiteral("nowy"),
                                    QStringLiteral("Nowy A"), QStringLiteral("Nowy B")}));

    // Entry 40 keeps its first name and its empty link: an id that is already stored is not
    // updated from the catalog.
    EXPECT_EQ(row(40).kanal_nazwa, QStringLiteral("Stary"));
    EXPECT_TRUE(row(40).kanal_channel_link.isEmpty());
    EXPECT_EQ(row(40).kanal_nowykanal, 0);
    EXPECT_EQ(row(41).kanal_nowykanal, 1);
    EXPECT_EQ(row(41).kanal_ukryty, 1);
    EXPECT_EQ(row(42).kanal_newsvane, 1);
    EXPECT_EQ(count_new_channels(db()), 2);
    // The downloaded catalog is kept as tmp/KanalyNewsvane.xml in the test's folder.
    EXPECT_TRUE(QFile::exists(home_.file(QStringLiteral("tmp/KanalyNewsvane.xml"))));
}

TEST_P(CatalogRefreshTest, BadIntegerAbortsBeforeAnyInsert) {
    const QString address = catalog_file(catalog(
        entry(41, "A") + entry(42, "B", 3, 31, "<kanal_uakt_okres>dużo</kanal_uakt_okres>")));
    // The bad value in entry 42 cancels entry 41 as well: no insert happens and the result is 0.
    EXPECT_EQ(uaktualnij_kanaly_newsvane(db(), address, QLatin1String(kCatalogFile)), 0);
    EXPECT_EQ(row(41).kanal_id, -1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_newsvane=1")), 0);
}

TEST_P(CatalogRefreshTest, FailedDownloadOrEmptyAddressChangesNothing) {
    EXPECT_EQ(uaktualnij_kanaly_newsvane(db(), QString(), QLatin1String(kCatalogFile)), 0);
    HttpServer server;
    server.start();
    // An HTTP 500 answer counts as a failed download.
    EXPECT_EQ(uaktualnij_kanaly_newsvane(db(), server.url(QStringLiteral("/status/500")),
                                         QLatin1String(kCatalogFile)),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_newsvane=1")), 0);
}

TEST_P(CatalogRefreshTest, SplashRefreshesTheCatalogAndReportsEachStep) {
    // The splash takes its catalog address from the katalog key of the serwer section.
    write_setting(QStringLiteral("serwer"), QStringLiteral("katalog"),
                  catalog_file(catalog(entry(41, "Pierwszy") + entry(42, "Drugi"))));
    SplashWindow splash(db());
    // Called directly instead of waiting for its timer.
    splash.Timer1Timer();
    // The messages follow the refresh report: one identical line for each new entry, then one line
    // with each inserted name.
    EXPECT_EQ(splash.messages(),
              (QStringList{QStringLiteral("Witaj"), QStringLiteral("Uruchamiam program"),
                           QStringLiteral("Sprawdzam czy pojawiły się nowe kanały"),
                           QStringLiteral("Pojawiły się nowe kanały"),
                           QStringLiteral("Pojawiły się nowe kanały"),
                           QStringLiteral("Wczytuję: Pierwszy"), QStringLiteral("Wczytuję: Drugi"),
                           QStringLiteral("Zakończyłem sprawdzanie")}));
    // A successful run sets the refreshed flag to 1.
    EXPECT_EQ(db().catalog_refreshed(), 1);
    EXPECT_EQ(count_new_channels(db()), 2);
}

TEST_P(CatalogRefreshTest, SplashWithoutConnectionRefreshesNothing) {
    write_setting(QStringLiteral("serwer"), QStringLiteral("katalog"),
                  catalog_file(catalog(entry(41, "Pierwszy"))));
    db().set_catalog_refreshed(1);
    // With a third argument that returns false, the splash stops after its greeting and a second
    // message, clears the refreshed flag that was preset to 1, and inserts nothing.
    SplashWindow splash(db(), nullptr, [] { return false; });
    splash.Timer1Timer();
    EXPECT_EQ(splash.messages(),
              (QStringList{QStringLiteral("Witaj"), QStringLiteral("Brak połączenia")}));
    EXPECT_EQ(db().catalog_refreshed(), 0);
    EXPECT_EQ(count_new_channels(db()), 0);
}

// Instantiates the TEST_P cases of CatalogRefreshTest.
NEWSVANE_BOTH_ENGINES(CatalogRefreshTest);

} // namespace
} // namespace newsvane::test
