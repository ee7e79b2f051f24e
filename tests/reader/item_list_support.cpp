/*
 * Implements the shared helpers for the reader's item-list window tests. RecordingLauncher keeps
 * each page request with its address, caption and time since the first page, and each mail
 * request. open_mail answers with the mail_program flag. The ItemListTest constructor prepares tmp
 * files and opens the window, installs the launcher, removes the manual-update pause, then shows
 * the window and waits for it to become active. The other helpers store items, load tree nodes and
 * read or steer the grid.
 */
#include "item_list_support.h"

#include "integration/folders.h"
#include "reader/item_list_model.h"
#include "reader/manual_update.h"
#include "storage/db_values.h"
#include "storage/item_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>

namespace newsvane::test {

// The clock starts on the first recorded page, so that entry's at_ms is near 0 and later entries
// measure time since it.
void RecordingLauncher::open_page(const QString& address, const QString& caption) {
    if (!clock.isValid())
        clock.start();
    pages.append({address, caption, clock.elapsed()});
}

// A test can set mail_program to false to make open_mail report failure. The address is recorded
// either way.
bool RecordingLauncher::open_mail(const QUrl& mailto) {
    mails.append(mailto);
    return mail_program;
}

ItemListTest::ItemListTest() {
    // The stylesheet and the local pages, as an installation has them in tmp/.
    for (const char* name : {"GRANAT.XSL", "start.html", "brak_newsow_html1.html"}) {
        // The files come from the tmp folder under NEWSVANE_STAGE_DIR. QFile::copy does not
        // overwrite an existing file, and a failed copy is not checked here.
        const QString file = QString::fromLatin1(name);
        QFile::copy(qEnvironmentVariable("NEWSVANE_STAGE_DIR") + "/tmp/" + file,
                    QDir(tmp_folder()).filePath(file));
    }
    open_window();
    // The launcher and the zero pause are installed before show(), so nothing the window opens
    // later bypasses the recorder.
    window->set_launcher(launcher);
    window->manual_update().set_pause(std::chrono::milliseconds(0));
    // Shown once, so the start node's first selection is behind us.
    window->show();
    QApplication::setActiveWindow(window.get());
    // Waits up to 2000 ms for activation without asserting. The tests then proceed whether or not
    // activation happened.
    wait_until([&] { return window->isActiveWindow(); }, 2000);
}

int ItemListTest::store(int channel_id, const QString& title, const QString& description,
                        const QString& link, const QDateTime& downloaded, const QString& guid) {
    TItem item;
    // reset_item clears the struct before the few fields below are set.
    reset_item(item);
    item.item_chanel_id = channel_id;
    item.item_title = title;
    item.item_description = description;
    item.item_link = link;
    item.item_guid = guid;
    // A failed save is reported with the item's title, and the function still goes on to look up
    // the id.
    EXPECT_TRUE(save_item(*db, item, SaveMode::primary)) << title.toStdString();
    // The id is found by title, so items stored in one test need distinct titles for the right id
    // to come back.
    const int id =
        scalar(QStringLiteral("SELECT item_id FROM tb_item WHERE item_title=?"), {title});
    // Only a valid time overrides item_pobrano; otherwise the value save_item stored stays.
    if (downloaded.isValid())
        db->exec_sql(QStringLiteral("UPDATE tb_item set item_pobrano=? WHERE item_id=?"),
                     {db_datetime(downloaded), id});
    return id;
}

void ItemListTest::load(int node_id) {
    // Selects first, then runs the tree click handler, which loads the selected node.
    select(node_id);
    window->kanalTreeClick();
}

QStringList ItemListTest::listed_titles() {
    QStringList titles;
    ItemListModel* model = window->items_model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->item(row).item_title;
    return titles;
}

void ItemListTest::focus_grid() {
    window->grid()->setFocus();
    // Focus may arrive asynchronously, so this waits and records a failure if the grid never gets
    // it.
    EXPECT_TRUE(wait_until([&] { return window->grid()->hasFocus(); }));
}

void ItemListTest::set_current_row(int row) {
    // The index uses the title column; only the row matters for the current item.
    window->grid()->setCurrentIndex(window->items_model()->index(row, kColumnTitle));
}

} // namespace newsvane::test
