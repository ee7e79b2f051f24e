/*
 * Asks for the name of a new folder and stores it as a tree row of folder kind. The parent comes
 * from set_actparent, which must run before Save, and its text is shown in the status bar. Save
 * rejects an empty or whitespace-only name with a message. Otherwise it writes the row, keeps a
 * copy for get_tmpkanaltree and accepts the dialog.
 */
#include "reader/new_folder_dialog.h"

#include "reader/prompter.h"
#include "reader/window_font.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace newsvane {

NewFolderDialog::NewFolderDialog(QueryModule& db, Prompter& prompter, QWidget* parent)
    : QDialog(parent), db_(db), prompter_(prompter) {
    apply_window_font(this);
    setWindowTitle(QStringLiteral("Podaj nazwę katalogu"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumWidth(360);

    nazwa_edt_ = new QLineEdit;
    zapisz_btn_ = new QPushButton(QStringLiteral(" Zapisz "));
    anuluj_btn_ = new QPushButton(QStringLiteral("Anuluj "));
    zapisz_btn_->setDefault(true);
    connect(zapisz_btn_, &QPushButton::clicked, this, &NewFolderDialog::zapisz_btnClick);
    connect(anuluj_btn_, &QPushButton::clicked, this, &QDialog::reject);

    status_ = new QStatusBar;
    status_->setSizeGripEnabled(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nazwa katalogu:"), nazwa_edt_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(zapisz_btn_);
    buttons->addWidget(anuluj_btn_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 6);
    body->addLayout(form);
    body->addSpacing(8);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    // Zero outer margins let the status bar span the whole width, while the inner layout keeps its
    // own margins.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body);
    layout->addWidget(status_);
}

void NewFolderDialog::set_actparent(const TActParentText& record) {
    actparent_ = record;
    status_->showMessage(QStringLiteral("Katalog nadrzędny: ") + record.selected_text);
}

void NewFolderDialog::get_tmpkanaltree(TKanalTree& row) const {
    row = tmpkanaltree_;
}

void NewFolderDialog::zapisz_btnClick() {
    const QString name = nazwa_edt_->text().trimmed();
    if (name.isEmpty()) {
        prompter_.show_message(this, QStringLiteral("Podaj nazwę katalogu"));
        return;
    }
    TKanalTree row;
    row.kanal_nazwa = name;
    row.kanal_typ = kKindFolder;
    // Without a prior set_actparent call, the parent is whatever a default TActParentText holds.
    row.kanal_parent = actparent_.selected_id;
    save_tree_row(db_, row);
    // The copy is taken after save_tree_row, so it holds the row as that call left it.
    tmpkanaltree_ = row;
    accept();
}

} // namespace newsvane
