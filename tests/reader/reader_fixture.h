#pragma once

#include "reader/main_window.h"
#include "reader/prompter.h"
#include "reader/tree_view.h"
#include "storage/connections.h"
#include "storage/query_module.h"
#include "storage/storage_fixture.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace newsvane::test {

// Answers the reader's questions and records its messages.
class TestPrompter : public Prompter {
  public:
    void show_message(QWidget* parent, const QString& text) override;
    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override;
    int run_dialog(QDialog& dialog) override;
    QString ask_open_file(QWidget*, const QString&, const QString&) override { return open_file; }
    QString ask_save_file(QWidget*, const QString&, const QString&) override { return save_file; }

    QStringList messages;
    QStringList questions; // title + "|" + text
    QStringList dialogs;   // window titles of the dialogs shown
    bool answer_yes = true;
    QString open_file; // the answers of the file dialogs
    QString save_file;
    // Drives a dialog (fills it, clicks its buttons); rejects when unset.
    std::function<void(QDialog&)> on_dialog;
};

// A reader window on a database in a temporary installation folder (the
// delivered database: fixed rows 1 to 5 and the welcome channel 5000): SQLite
// unless the engine says otherwise.
class ReaderTest : public ::testing::Test {
  protected:
    explicit ReaderTest(Engine engine = Engine::sqlite);
    ~ReaderTest() override;

    void open_window(const QStringList& arguments = {});

    // A tree row; id 0 takes the next user id. Returns the id.
    int add_row(const QString& name, int kind, int parent, int id = 0, int hidden = 0,
                int channel_id = 0, int order = 0);
    // A channel with its tb_channel row under parent; returns the tree id.
    int add_channel(const QString& name, int parent, int id = 0);
    int channel_id_of(int tree_id);
    void add_item(int channel_id, const QString& title, int nowy = 0);
    int scalar(const QString& sql, const QVariantList& values = {});
    TKanalTree row(int id);
    QTreeWidgetItem* node(int id) { return window->tree()->find_by_id(id); }
    void select(int id);

    TempHome home;
    TestDatabase database;
    std::unique_ptr<Connections> data;
    std::unique_ptr<QueryModule> db;
    TestPrompter prompter;
    std::unique_ptr<MainWindow> window;
};

// Spins the event loop until done() holds or the time is up.
bool wait_until(const std::function<bool()>& done, int ms = 5000);

} // namespace newsvane::test
