// ChannelPropertiesDialog (formerly Twlasciwosci_kanalu_frm)
#pragma once

#include "storage/tree_store.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace newsvane {

class Prompter;
class QueryModule;

// "Właściwości kanału": name, address, update period, notifications,
// retention and credentials of one tree row, stored on " Zapisz"; and how
// the channel's last download went.
class ChannelPropertiesDialog : public QDialog {
    Q_OBJECT
  public:
    // db and prompter are held by reference, so both must outlive the dialog.
    ChannelPropertiesDialog(QueryModule& db, Prompter& prompter, QWidget* parent = nullptr);

    // Call after construction; this loads the row into the fields and reads the last download
    // outcome.
    void set_row(const TKanalTree& row);
    // Changed only when " Zapisz" succeeds; cancelling leaves it as set_row gave it.
    TKanalTree row() const { return row_; }

    // These accessors expose child widgets that the dialog itself owns.
    QLineEdit* name_edit() const { return nazwa_edt_; }
    QLineEdit* link_edit() const { return link_edt_; }
    // The outcome of the channel's last download.
    QLabel* last_download_label() const { return pobranie_lbl_; }
    QComboBox* minutes_box() const { return minuty_cb_; }
    QComboBox* period_box() const { return okres_cb_; }
    QCheckBox* notify_box() const { return powiadomienia_chk_; }
    QLineEdit* user_edit() const { return user_edt_; }
    QLineEdit* password_edit() const { return haslo_edt_; }
    QPushButton* save_button() const { return zapisz_btn_; }
    QPushButton* cancel_button() const { return anuluj_btn_; }

  private:
    QWidget* build_tab();
    QWidget* build_name_group();
    QWidget* build_update_group();
    void fill_boxes();
    // A chnl_id of 0 means there is nothing to read, and the label says no download has happened
    // yet.
    void show_last_download(int chnl_id);
    // The " Zapisz" handler: it checks the interval, stores row_ and then calls accept.
    void zapisz_btnClick();

    QueryModule& db_;
    Prompter& prompter_;
    // The working copy that set_row fills and that the save handler writes to the database.
    TKanalTree row_;
    QLineEdit* nazwa_edt_ = nullptr;
    QLineEdit* link_edt_ = nullptr;
    QLabel* pobranie_lbl_ = nullptr;
    QComboBox* minuty_cb_ = nullptr;
    QComboBox* okres_cb_ = nullptr;
    QCheckBox* powiadomienia_chk_ = nullptr;
    QLineEdit* user_edt_ = nullptr;
    QLineEdit* haslo_edt_ = nullptr;
    QPushButton* zapisz_btn_ = nullptr;
    QPushButton* anuluj_btn_ = nullptr;
    // Shows the channel name of the loaded row.
    QStatusBar* status_ = nullptr;
};

} // namespace newsvane
