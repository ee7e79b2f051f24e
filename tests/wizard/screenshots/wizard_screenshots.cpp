// Grabs each page of the channel wizard into PNG files, for the documentation:
// wizard_screenshots TARGET_FOLDER. Runs in a temporary installation folder
// with a small catalog and a page with two feeds served on 127.0.0.1.
#include "../page_server.h"

#include "storage/channel_store.h"
#include "storage/connections.h"
#include "storage/query_module.h"
#include "storage/tree_store.h"
#include "support/temp_home.h"
#include "wizard/channel_wizard.h"
#include "wizard/splash_window.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace newsvane;

namespace {

void add_row(QueryModule& db, int id, const char* name, int type, int parent, int fresh,
             const QString& description = {}) {
    TKanalTree row;
    row.kanal_id = id;
    row.kanal_nazwa = QString::fromUtf8(name);
    row.kanal_typ = type;
    row.kanal_parent = parent;
    row.kanal_ukryty = 1;
    row.kanal_newsvane = 1;
    row.kanal_nowykanal = fresh;
    if (!description.isEmpty()) {
        TChannel channel;
        channel.chnl_title = row.kanal_nazwa;
        channel.chnl_description = description;
        save_channel(db, channel);
        row.kanal_channel_id = channel.chnl_id;
    }
    insert_tree_row(db, row);
}

void save(QWidget& widget, const QDir& target, const char* name) {
    QApplication::processEvents();
    widget.grab().save(target.filePath(QLatin1String(name)));
    std::printf("%s\n", qPrintable(target.filePath(QLatin1String(name))));
}

// A message sink that shows the message as the reader does and grabs the
// screen around the wizard and the box into the file named by `shot` (then
// cleared). Needs a real screen (an X server), where both windows are drawn.
MessageSink screen_grabbing_sink(const QDir& target, QString& shot) {
    return [&target, &shot](QWidget* parent, const QString& text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        if (shot.isEmpty())
            return;
        QMessageBox box(QMessageBox::Information, QStringLiteral("Newsvane"), text, QMessageBox::Ok,
                        parent);
        box.show();
        QTest::qWait(800);
        const QRect area =
            parent->window()->frameGeometry().united(box.frameGeometry()).adjusted(-8, -8, 8, 8);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(target.filePath(shot));
        std::printf("%s\n", qPrintable(target.filePath(shot)));
        shot.clear();
    };
}

// The wizard's answers to a missing page and to a feed already subscribed.
void grab_messages(QueryModule& db, test::PageServer& server, const QDir& target) {
    QString shot;
    {
        ChannelWizard wizard(db);
        wizard.set_message_sink(screen_grabbing_sink(target, shot));
        wizard.show();
        wizard.adres_edt()->setText(server.page(QStringLiteral("archiwum.html")));
        shot = QStringLiteral("wizard-http-404.png");
        wizard.DalejClick();
        wizard.reject();
    }
    const QString feed = server.feed(QStringLiteral("atom.xml"));
    const BlockingRunner direct{[](const std::function<void()>& work) {
                                    work();
                                    return true;
                                },
                                {}};
    wczytaj_zaakceptowane_kanaly(db, {feed}, NewChannelSettings{}, direct, {});
    ChannelWizard wizard(db);
    wizard.set_message_sink(screen_grabbing_sink(target, shot));
    wizard.show();
    wizard.adres_edt()->setText(feed);
    shot = QStringLiteral("wizard-already-subscribed.png");
    wizard.DalejClick();
    wizard.reject();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wizard_screenshots TARGET_FOLDER\n");
        return 2;
    }
    const QDir target(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(target.path());
    test::TempHome home;
    home.write(QStringLiteral("sys.ini"), "[db]\ndbtype=0\n");
    Connections data;
    QueryModule db(data);
    test::PageServer server;
    server.set_page("index.html", R"(<html><head>
<link rel="alternate" type="application/rss+xml" href="/fixtures/feeds/rss2_full.xml">
<link rel="alternate" type="application/atom+xml" href="/fixtures/feeds/atom.xml">
</head><body>Strona z wiadomościami</body></html>)");

    add_row(db, 31, "Informacje", 2, -1, 0);
    add_row(db, 32, "Technologia", 2, -1, 0);
    add_row(db, 40, "Wiadomości dnia", 3, 31, 0, QStringLiteral("Najważniejsze wiadomości dnia."));
    add_row(db, 41, "Pogoda", 3, 31, 1, QStringLiteral("Prognoza pogody na najbliższe dni."));
    add_row(db, 42, "Nowości w oprogramowaniu", 3, 32, 1,
            QStringLiteral("Wydania i zmiany w wolnym oprogramowaniu."));
    TKanalTree folder;
    folder.kanal_nazwa = QStringLiteral("Moje kanały");
    folder.kanal_typ = kKindFolder;
    folder.kanal_parent = kTreeRootId;
    save_tree_row(db, folder);

    ChannelWizard wizard(db);
    wizard.set_message_sink([](QWidget*, const QString& text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    wizard.show();
    // A click on a channel ticks it and shows its description.
    QTreeWidget* catalog = wizard.catalog_tree();
    QTreeWidgetItem* weather =
        catalog->findItems(QStringLiteral("Pogoda"), Qt::MatchRecursive).first();
    QTest::mouseClick(catalog->viewport(), Qt::LeftButton, {},
                      catalog->visualItemRect(weather).center());
    save(wizard, target, "wizard-1-catalog.png");

    // Untick it again: the address road follows.
    QTest::mouseClick(catalog->viewport(), Qt::LeftButton, {},
                      catalog->visualItemRect(weather).center());
    wizard.adres_edt()->setText(server.page(QStringLiteral("index.html")));
    wizard.DalejClick();
    wizard.address_grid()->item(0, 0)->setCheckState(Qt::Checked);
    wizard.address_grid()->item(1, 0)->setCheckState(Qt::Checked);
    save(wizard, target, "wizard-2-found-feeds.png");
    wizard.DalejClick();
    save(wizard, target, "wizard-3-confirm.png");
    wizard.DalejClick();
    wizard.folder_tree()->expandAll();
    wizard.folder_tree()->setCurrentItem(
        wizard.folder_tree()->findItems(QStringLiteral("Moje kanały"), Qt::MatchRecursive).first());
    save(wizard, target, "wizard-4-folder.png");

    // The search of a slow page: the page's download waits on the server while
    // the window is grabbed and its "Anuluj" clicked, which ends the search.
    ChannelWizard searching(db);
    searching.show();
    searching.adres_edt()->setText(server.held_page(QStringLiteral("index.html")));
    // Requests 1 and 2 test the address as a feed; request 3 fetches it as a page.
    server.hold_request(3, [&] {
        QMetaObject::invokeMethod(
            &searching,
            [&] {
                save(searching, target, "wizard-searching-cancel.png");
                QTest::mouseClick(searching.cancel_button(), Qt::LeftButton);
                server.release();
            },
            Qt::QueuedConnection);
    });
    searching.DalejClick();
    std::printf("search after Anuluj: %s\n",
                searching.result() == QDialog::Rejected && !searching.isVisible()
                    ? "cancelled"
                    : "not cancelled");

    SplashWindow splash(db);
    splash.show();
    splash.pokaz_komunikat(QStringLiteral("Sprawdzam czy pojawiły się nowe kanały"));
    save(splash, target, "splash.png");
    splash.close();
    wizard.reject();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        grab_messages(db, server, target);
    return 0;
}
