/*
 * Implements the shared reader fixture. A test prompter records what the window would show or ask.
 * ReaderTest owns a temporary home and database, the connections and query module over them, and
 * an optional main window. Its helpers add tree rows, channels and items through the storage
 * functions and read back scalars and rows, while wait_until pumps the Qt event loop until a
 * condition holds.
 */
#include "reader_fixture.h"

#include "storage/channel_store.h"
#include "storage/item_store.h"
#include "storage/tree_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlRecord>
#include <QThread>

namespace newsvane::test {

void TestPrompter::show_message(QWidget*, const QString& text) {
    messages.append(text);
}

bool TestPrompter::ask_yes_no(QWidget*, const QString& title, const QString& text) {
    // Questions are kept as "title|text" and answered with answer_yes.
    questions.append(title + QLatin1Char('|') + text);
    return answer_yes;
}

int TestPrompter::run_dialog(QDialog& dialog) {
    dialogs.append(dialog.windowTitle());
    // Without on_dialog the dialog is never shown and counts as rejected; otherwise the callback
    // must accept or reject it, since its result is returned as left.
    if (!on_dialog)
        return QDialog::Rejected;
    dialog.show();
    on_dialog(dialog);
    return dialog.result();
}

ReaderTest::ReaderTest(Engine engine) : database(engine, home) {
    data = std::make_unique<Connections>();
    db = std::make_unique<QueryModule>(*data, QueryModuleRole::reader);
}

ReaderTest::~ReaderTest() {
    // Torn down in order of dependency: the window holds a reference to *db, and db holds one to
    // *data.
    window.reset();
    db.reset();
    data.reset();
}

void ReaderTest::open_window(const QStringList& arguments) {
    window = std::make_unique<MainWindow>(*db, arguments);
    // The tests read the window's messages, questions and dialogs from this prompter.
    window->set_prompter(prompter);
}

int ReaderTest::add_row(const QString& name, int kind, int parent, int id, int hidden,
                        int channel_id, int order) {
    TKanalTree record;
    record.kanal_id = id;
    record.kanal_nazwa = name;
    record.kanal_typ = kind;
    record.kanal_parent = parent;
    record.kanal_ukryty = hidden;
    record.kanal_channel_id = channel_id;
    record.kanal_order = order;
    record.kanal_del_okres = 30;
    record.kanal_uakt_okres = 60;
    // With id 0 the store picks the id, and kanal_id is read back from the record afterwards; a
    // fixed id such as 7000 goes through insert_tree_row.
    if (id == 0)
        save_tree_row(*db, record);
    else
        insert_tree_row(*db, record);
    return record.kanal_id;
}

int ReaderTest::add_channel(const QString& name, int parent, int id) {
    TChannel channel;
    channel.chnl_title = name;
    channel.chnl_link = QStringLiteral("http://127.0.0.1/") + name;
    save_channel(*db, channel);
    return add_row(name, kKindChannel, parent, id, 0, channel.chnl_id);
}

int ReaderTest::channel_id_of(int tree_id) {
    return row(tree_id).kanal_channel_id;
}

void ReaderTest::add_item(int channel_id, const QString& title, int nowy) {
    TItem item;
    // reset_item fills the fields this helper does not set.
    reset_item(item);
    item.item_chanel_id = channel_id;
    item.item_title = title;
    item.item_link = QStringLiteral("http://127.0.0.1/") + title;
    item.item_nowy = nowy;
    // A failed save marks the test failed but lets it go on.
    EXPECT_TRUE(save_item(*db, item, SaveMode::primary)) << title.toStdString();
}

int ReaderTest::scalar(const QString& sql, const QVariantList& values) {
    const QList<QSqlRecord> rows = db->open_query_copy(sql, values);
    // Returns -1 when the query yields no rows.
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

TKanalTree ReaderTest::row(int id) {
    TKanalTree record;
    load_tree_row(*db, id, record);
    return record;
}

void ReaderTest::select(int id) {
    // A fatal assertion here only returns from select; the calling test keeps running.
    ASSERT_TRUE(window->tree()->select_by_id(id, false)) << id;
}

bool wait_until(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    // The condition is checked before the deadline, so one that already holds returns true even
    // with ms 0; each round processes events for up to 20 ms, then sleeps 5 ms.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace newsvane::test
