// NewFolderDialog (formerly Tnowagrupa_frm)
#pragma once

#include "storage/act_parent_text.h"
#include "storage/tree_store.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QStatusBar;

namespace newsvane {

class Prompter;
class QueryModule;

// "Podaj nazwę katalogu": names a new folder under the selected node and
// stores it as a new tree row.
class NewFolderDialog : public QDialog {
    Q_OBJECT
  public:
    NewFolderDialog(QueryModule& db, Prompter& prompter, QWidget* parent = nullptr);

    void set_actparent(const TActParentText& record);
    // The stored row, after the dialog closed with OK.
    void get_tmpkanaltree(TKanalTree& row) const;

    QLineEdit* name_edit() const { return nazwa_edt_; }
    QPushButton* save_button() const { return zapisz_btn_; }
    QPushButton* cancel_button() const { return anuluj_btn_; }

  private:
    void zapisz_btnClick();

    QueryModule& db_;
    Prompter& prompter_;
    TActParentText actparent_;
    TKanalTree tmpkanaltree_;
    QLineEdit* nazwa_edt_ = nullptr;
    QPushButton* zapisz_btn_ = nullptr;
    QPushButton* anuluj_btn_ = nullptr;
    QStatusBar* status_ = nullptr;
};

} // namespace newsvane
