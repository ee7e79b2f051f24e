// ChannelWizard (formerly Tkreator_kanal2_frm)
#pragma once

#include "storage/act_parent_text.h"
#include "storage/tree_store.h"
#include "wizard/background_work.h"
#include "wizard/channel_roads.h"
#include "wizard/wizard_result.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace newsvane {

class QueryModule;

// Shows a message box over parent.
using MessageSink = std::function<void(QWidget* parent, const QString& text)>;
// The new-folder dialog: the stored folder row when it closed with OK.
using FolderDialogRunner =
    std::function<std::optional<TKanalTree>(QWidget* parent, const TActParentText& place)>;

// "Kreator ": the channel wizard. Five pages; the catalog road adds the ticked
// catalog channels, the address road the feeds found for a typed address.
class ChannelWizard : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kPageCount = 5;

    explicit ChannelWizard(QueryModule& db, QWidget* parent = nullptr);
    ~ChannelWizard() override;

    // The address handed over by the caller; a leading "feed:" is removed.
    void set_adres(const QString& address);
    void set_message_sink(MessageSink sink) { message_sink_ = std::move(sink); }
    void set_folder_dialog(FolderDialogRunner runner) { folder_dialog_ = std::move(runner); }

    void DalejClick();
    void WsteczClick();
    void AnulujClick();
    void dodaj_katalog_btnClick();
    // Ticked catalog channels.
    int liczba_zaznaczonych_nodow() const;

    int current_page() const { return current_page_; }
    // The first channel the wizard added (0: none), for the reader to show.
    int new_channel() const { return new_channel_; }
    // Widgets the tests and screenshots reach.
    QPushButton* back_button() const { return wstecz_btn_; }
    QPushButton* next_button() const { return dalej_btn_; }
    QPushButton* cancel_button() const { return anuluj_btn_; }
    QPushButton* add_folder_button() const { return dodaj_katalog_btn_; }
    QLineEdit* adres_edt() const { return adres_edt_; }
    QTreeWidget* catalog_tree() const { return katalog_tree_; }
    QTreeWidget* folder_tree() const { return grupy_tree_; }
    QTableWidget* address_grid() const { return adres_grid_; }
    QListWidget* chosen_list() const { return wybrane_lst_; }
    QComboBox* interval_combo() const { return okres_cmb_; }
    QComboBox* retention_combo() const { return usun_cmb_; }
    QCheckBox* notify_check() const { return powiadomienia_chk_; }
    QProgressBar* progress_bar() const { return progress_; }
    QString status_text() const;
    QString step_caption() const;
    QString opis_line(int line) const; // 1 to 3
    QString description_title() const;
    QString description_text() const;

  public slots:
    void reject() override;

  protected:
    void done(int result) override;

  private:
    void build_window();
    QWidget* build_header();
    QWidget* build_page0();
    QWidget* build_page1();
    QWidget* build_page2();
    QWidget* build_page3();
    void load_icons();
    QIcon node_icon(int normal, int selected) const;

    void show_page(int page);
    void steruj_dzialaniem();
    void gen_opis();
    void klawisze(bool enabled);
    void wyszukaj_adresy_na_stronie(const QString& address);
    void fill_address_grid(const QStringList& addresses);
    void name_subscribed(const QStringList& addresses);
    QStringList ticked_addresses() const;
    bool may_go_on() const;
    void update_next_button();
    void fill_chosen_list();

    void fill_catalog_tree();
    void fill_folder_tree();
    void katalog_treeItemPressed(QTreeWidgetItem* item);
    void pobierz_dane_dla_kanalu_newsvane();
    void select_folder_named(const QString& name);
    std::optional<TKanalTree> run_folder_dialog(const TActParentText& place);

    void run_catalog_road();
    void run_address_road();
    void message(const QString& text);

    QueryModule& db_;
    MessageSink message_sink_;
    FolderDialogRunner folder_dialog_;
    int current_page_ = 0;
    int previous_page_ = 0;
    int new_channel_ = 0;
    bool busy_ = false;
    bool searching_ = false;
    // Downloads and feed tests of the search and the roads; a cancel of the
    // search ends its wait at once.
    BackgroundWork work_;
    QStringList accepted_;
    QList<TKanalTree> catalog_rows_;
    QList<TKanalTree> folder_rows_;
    QHash<QString, QString> subscribed_; // channel names by subscription_key
    QList<QIcon> icons_;

    QLabel* picture_ = nullptr;
    QLabel* caption_lbl_ = nullptr;
    QLabel* opis1_lbl_ = nullptr;
    QLabel* opis2_lbl_ = nullptr;
    QLabel* opis3_lbl_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QTreeWidget* katalog_tree_ = nullptr;
    QLabel* opis_title_lbl_ = nullptr;
    QLabel* opis_text_lbl_ = nullptr;
    QLineEdit* adres_edt_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableWidget* adres_grid_ = nullptr;
    QListWidget* wybrane_lst_ = nullptr;
    QTreeWidget* grupy_tree_ = nullptr;
    QComboBox* okres_cmb_ = nullptr;
    QComboBox* usun_cmb_ = nullptr;
    QCheckBox* powiadomienia_chk_ = nullptr;
    QPushButton* dodaj_katalog_btn_ = nullptr;
    QPushButton* wstecz_btn_ = nullptr;
    QPushButton* dalej_btn_ = nullptr;
    QPushButton* anuluj_btn_ = nullptr;
    QStatusBar* status_bar_ = nullptr;
    QLabel* status_lbl_ = nullptr;
};

// Opens the wizard modally over parent with an initial address (may be empty).
// Empty hooks fall back to message boxes and a simple name prompt.
WizardResult uruchom_kreator_kanalu(QueryModule& db, QWidget* parent, const QString& address,
                                    MessageSink messages = {},
                                    FolderDialogRunner folder_dialog = {});

} // namespace newsvane
