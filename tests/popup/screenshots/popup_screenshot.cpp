// Runs the real vanemsg on a database with twelve new items and grabs the
// whole screen once the pop-up has slid in, for the documentation:
// popup_screenshot TARGET_FILE. Meant for an X server with a window manager
// and a panel, so the picture shows where the pop-up comes to rest.
#include "storage/connections.h"
#include "storage/item_store.h"
#include "storage/query_module.h"
#include "storage/tree_store.h"
#include "support/temp_home.h"

#include <QApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cstdio>

using namespace newsvane;

namespace {

void add_news(QueryModule& db, int count) {
    TKanalTree row;
    row.kanal_nazwa = QStringLiteral("Wiadomości");
    row.kanal_typ = kKindChannel;
    row.kanal_parent = kTreeRootId;
    row.kanal_channel_id = 7001;
    save_tree_row(db, row);
    for (int i = 1; i <= count; ++i) {
        TItem item;
        reset_item(item);
        item.item_chanel_id = 7001;
        item.item_title = QStringLiteral("Wiadomość numer %1 z kraju i ze świata").arg(i);
        item.item_link = QStringLiteral("http://127.0.0.1/wiadomosc/%1").arg(i);
        item.item_category = i % 2 ? QStringLiteral("Kraj") : QStringLiteral("Świat");
        item.item_nowy = 1;
        save_item(db, item, SaveMode::primary);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: popup_screenshot TARGET_FILE\n");
        return 2;
    }
    test::TempHome home;
    home.write(QStringLiteral("sys.ini"),
               "[db]\ndbtype=0\n[ustawienia]\nstylpopup=0\ndsptime=30\n");
    {
        Connections data;
        QueryModule db(data);
        add_news(db, 12);
    }
    QProcess popup;
    popup.setProcessChannelMode(QProcess::ForwardedChannels);
    popup.start(QStringLiteral(NEWSVANE_VANEMSG), {});
    if (!popup.waitForStarted(5000)) {
        std::fprintf(stderr, "vanemsg did not start\n");
        return 1;
    }
    QTest::qWait(4000);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    screen.save(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n", argv[1]);
    popup.terminate();
    popup.waitForFinished(5000);
    return 0;
}
