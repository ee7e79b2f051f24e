// A catalog document whose ids leave the catalog range: the fixed nodes and
// the user's rows keep theirs, and the user's next rows are still stored.
#include "storage/storage_fixture.h"

#include "storage/tree_store.h"
#include "wizard/catalog_refresh.h"

#include <QUrl>

using namespace newsvane;
using namespace newsvane::test;

namespace {

// Builds one KanalTreePozycja element of a catalog document. By default it has type 3 and parent
// 31, kanal_ukryty 0 and kanal_newsvane 1.
QByteArray entry(int id, int type = 3, int parent = 31) {
    return "<KanalTreePozycja><kanal_id>" + QByteArray::number(id) +
           "</kanal_id><kanal_nazwa>Obcy " + QByteArray::number(id) + "</kanal_nazwa><kanal_typ>" +
           QByteArray::number(type) + "</kanal_typ><kanal_parent>" + QByteArray::number(parent) +
           "</kanal_parent><kanal_ukryty>0</kanal_ukryty><kanal_newsvane>1</kanal_newsvane>"
           "</KanalTreePozycja>\n";
}

} // namespace

class HostileCatalog : public StorageTest {};
NEWSVANE_BOTH_ENGINES(HostileCatalog);

TEST_P(HostileCatalog, IdsOutsideTheCatalogRangeAreNotMerged) {
    open();
    QList<TKanalTree> fixed_before;
    // Rows 1 to 5 are read before the merge so their name and kanal_newsvane can be compared
    // afterwards.
    for (int id = 1; id <= 5; ++id) {
        TKanalTree row;
        load_tree_row(db(), id, row);
        fixed_before.append(row);
    }
    // 31 is a top-level folder and 120 a row under it. The other ids are negative, zero, the fixed
    // nodes, 30, or 5000 and above, and all fall outside the catalog range.
    QByteArray entries = entry(31, 2, -1) + entry(120);
    for (int id : {-7, 0, 1, 2, 3, 4, 5, 30, 5000, 5001, 5002, 99999})
        entries += entry(id);
    home_.write(QStringLiteral("serwer/kanaly.xml"),
                "<?xml version=\"1.0\"?>\n<KanalyNewsvane>\n" + entries + "</KanalyNewsvane>\n");
    const QString address =
        QUrl::fromLocalFile(home_.file(QStringLiteral("serwer/kanaly.xml"))).toString();

    // The result 2 counts the merged rows: only ids 31 and 120 out of the fourteen entries.
    EXPECT_EQ(uaktualnij_kanaly_newsvane(db(), address, QLatin1String(kCatalogFile)), 2);

    for (int id = 1; id <= 5; ++id) {
        TKanalTree row;
        load_tree_row(db(), id, row);
        EXPECT_EQ(row.kanal_nazwa, fixed_before[id - 1].kanal_nazwa) << id;
        EXPECT_EQ(row.kanal_newsvane, fixed_before[id - 1].kanal_newsvane) << id;
    }
    // Exactly two "Obcy" rows exist, so no refused entry was stored under some other id.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_nazwa LIKE ?"),
                    {QStringLiteral("Obcy %")}),
              2);

    // The user's rows take ids above 4999 from the counter: none is refused.
    for (int i = 0; i < 4; ++i) {
        TKanalTree folder;
        folder.kanal_nazwa = QStringLiteral("Mój folder %1").arg(i);
        folder.kanal_typ = kKindFolder;
        folder.kanal_parent = kTreeRootId;
        // kanal_id is left unset for save_tree_row() to fill. It must come out above
        // kLastCatalogId even though the catalog offered ids 5000 to 5002.
        save_tree_row(db(), folder);
        EXPECT_GT(folder.kanal_id, kLastCatalogId);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM tb_kanaltree WHERE kanal_nazwa LIKE ?"),
                    {QStringLiteral("Mój folder %")}),
              4);
}
