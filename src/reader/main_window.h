// MainWindow (formerly TfrmMain)
#pragma once

#include "feeds/records.h"
#include "integration/server_addresses.h"
#include "reader/icons.h"
#include "reader/item_query.h"
#include "reader/main_state.h"
#include "wizard/wizard_result.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QCheckBox;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolBox;
class QToolButton;
class QWebEngineView;

namespace newsvane {

class ChannelTree;
class DisplayPage;
class PageView;
class ItemActions;
class ItemListModel;
class Launcher;
class ManualUpdate;
class MessageHandlers;
class Prompter;
class QueryModule;
class TreeCommands;
class Tray;
class WindowMessageReceiver;

// The channel wizard: opens modally over parent with a preset address; says
// whether it closed with OK and which channel it added first.
using WizardRunner = std::function<WizardResult(QWidget* parent, const QString& address)>;

// The reader's main window: a frame that wires the tree, the tray, the
// message handlers, the panes and the dialogs together. Other programs find it
// through its window class "TfrmMain" and caption "Newsvane".
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(QueryModule& db, const QStringList& arguments, QWidget* parent = nullptr);
    ~MainWindow() override;

    void set_prompter(Prompter& prompter);
    void set_launcher(Launcher& launcher) { launcher_ = &launcher; }
    void set_wizard(WizardRunner wizard) { wizard_ = std::move(wizard); }
    // Listens for the other programs' messages; false when the socket is taken.
    bool listen_for_messages();

    MainState& state() { return state_; }
    QueryModule& db() { return db_; }
    Prompter& prompter() { return *prompter_; }
    Launcher& launcher() { return *launcher_; }
    ChannelTree* tree() const { return tree_; }
    Tray& tray() { return *tray_; }
    TreeCommands& tree_commands() { return *tree_commands_; }
    MessageHandlers& message_handlers() { return *message_handlers_; }
    const IconLists& icons() const { return icons_; }
    ItemActions& item_actions() { return *item_actions_; }
    ManualUpdate& manual_update() { return *manual_update_; }

    // Operations the parts of the window share.
    void dsp_tree();
    void ExpandTree();
    void kanalTreeClick();
    void ustaw_na_kanale_newsvane();
    void ustaw_na_kanale_wyniki_wyszukiwania();
    void rozwin_ostatnio_uaktualniony_kanal();
    // "Pokaż": the "Kanały" page, the window maximised at the work area's top.
    void pokaz();
    // "Zakończ": ends the program.
    void zakoncz();
    // A second start of the reader: the window comes back as it was left
    // (from the tray or the task bar), raised and active.
    void bring_to_front();
    // The system reports the network back: the start-up work that waits for
    // it runs at once instead of at the start-up timer's next tick.
    void network_came_back();
    // Opens the channel wizard with an address; true when it closed with OK.
    // The next ustaw_na_kanale_newsvane then shows the channel it added.
    bool uruchom_kreator(const QString& address);
    // "Nowy Kanał" / "Dodaj Kanał".
    void dodaj_kanal();
    // The screen layouts of the "Widok" menu: 0, 1 or 2. Each layout keeps
    // the splitter sizes it was left with; one never shown before takes its
    // sizes from the layout table.
    void interpret_wyglad_formy(int layout);
    int current_layout() const { return layout_; }
    // The window's place and layout in sys.ini (window_placement.h): saved at
    // close and shortly after a divider or a column moved, restored at start.
    void save_window_layout();
    void restore_window_layout();
    void uruchom_vanechan();
    void show_channels_page();
    void show_description_tab();

    // The item list (main_window_list.cpp).
    // Loads the selected node into the grid and the display pane.
    void pobierz_dane_dla_kanalu();
    // Lists a node's rows in the grid with the sort clause; a failing query
    // leaves the grid empty. Returns the rows of the display document: the
    // first ones of the list, the quick filter not applied.
    QList<TItem> get_item_sql(const ItemQuery& query);
    // A click on a column title: moves its sort marker on and reloads.
    void ustal_sortowanie(int column);
    void filtruj();
    void grid_styl_1();
    void grid_styl_2();
    void szukaj_btnClick();
    // The selected node's kanal_id; 0 when none is selected.
    int selected_node_id() const;
    // New items were stored or read marks changed elsewhere: the tree's
    // counts and the open list are read again in place, the selection, the
    // scroll position and the panes as they are.
    void refresh_in_place();

    // The panes (main_window_panes.cpp).
    void dsp_sel_item();
    void go_to_strona_bledu();
    // Goes to an address in the page pane ("Idź do strony", "Wyszukaj").
    void nawiguj_webbrowser3_tworz(const QString& address);
    void show_node_in_display_pane(int node_id);

    // Manual update.
    void pobierz_wszystkie_kanaly();
    void pobierz_newsy_kanalu();
    void ustawienia();
    void o_programie();
    // "Importuj kanały z pliku OPML..." / "Eksportuj kanały do pliku OPML...".
    void importuj_opml();
    void eksportuj_opml();

    // Widgets the tests and the other parts reach.
    QAction* koniec_action() const { return koniec_act_; }
    // The menu commands that open an address of the maker's server; disabled
    // while their address is empty.
    QList<QAction*> server_actions() const;
    void update_server_commands();
    QAction* plik_pokaz_action() const { return plik_pokaz_act_; }
    QAction* plik_zakoncz_action() const { return plik_zakoncz_act_; }
    QList<QAction*> layout_actions() const { return layout_acts_; }
    QList<QAction*> tree_actions() const { return tree_acts_; }
    QMenu* tree_menu() const { return tree_menu_; }
    QWidget* tree_panel() const { return nav_pane_; }
    QWidget* list_panel() const { return list_panel_; }
    QSplitter* vertical_splitter() const { return main_splitter_; }
    QSplitter* horizontal_splitter() const { return right_splitter_; }
    QToolBox* navigation_pane() const { return nav_toolbox_; }
    QTabWidget* display_tabs() const { return tabs_; }
    QLabel* status_panel() const { return status_panel_; }
    // The "Nowe Kanały" button's place in the display tab's tool bar.
    QAction* new_channels_action() const { return new_channels_act_; }
    QTableView* grid() const { return grid_; }
    ItemListModel* items_model() const { return items_model_; }
    QList<QAction*> list_actions() const { return list_acts_; }
    QList<QAction*> bookmark_actions() const { return bookmark_acts_; }
    QLineEdit* filter_edit() const { return filter_edit_; }
    QComboBox* filter_combo() const { return filter_combo_; }
    QDateEdit* date_from() const { return date_from_; }
    QDateEdit* date_to() const { return date_to_; }
    QLineEdit* search_edit() const { return search_edit_; }
    QCheckBox* search_title_check() const { return search_title_chk_; }
    QCheckBox* search_body_check() const { return search_body_chk_; }
    PageView* display_pane() const { return display_pane_; }
    PageView* banner() const { return banner_; }
    // The page pane's web view; null until the "Strona" tab was first shown.
    QWebEngineView* page_browser() const;
    QLineEdit* address_edit() const { return address_edit_; }
    QList<QAction*> page_actions() const { return page_acts_; }
    QLabel* update_label() const { return catalog_label_; }
    QProgressBar* update_channel_bar() const { return catalog_progress2_; }
    QProgressBar* update_overall_bar() const { return catalog_progress1_; }
    QTimer& timer1() { return timer1_; }
    QTimer& timer4() { return timer4_; }
    QTimer& timer5() { return timer5_; }
    QTimer& konfiguruj_kanaly_timer() { return konfiguruj_kanaly_timer_; }

  signals:
    // "Zakończ" was chosen: the application's event loop ends.
    void program_end_requested();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Building the window (main_window_layout.cpp).
    void build_window();
    void build_menus();
    QWidget* build_top_panel();
    QWidget* build_navigation_pane();
    QWidget* build_channels_page();
    QWidget* build_search_page();
    QWidget* build_list_panel();
    QWidget* build_filter_row();
    QWidget* build_display_tabs();
    QWidget* build_description_tab();
    QWidget* build_page_tab();
    void build_tree_commands();
    void build_grid();
    void build_list_commands();
    void build_bookmark_menu();
    void wire_display_pane();
    void wire_banner();
    void wire_page_pane();
    void create_manual_update();
    void build_status_bar();
    void apply_icons();
    // The counts follow every read mark (main_window_list.cpp).
    void wire_refresh();

    // Creation steps and timers (main_window.cpp).
    void create_window();
    void read_installation_id();
    void purge_old_items();
    void wire_tray();
    void Timer4Timer();
    void Timer5Timer();
    void konfiguruj_kanaly_timerTimer();
    // Catalog refresh, banner reload and usage counter, once per run.
    void refresh_catalog();
    void update_new_channels_button();
    void tray_double_click();
    // The first close to the tray of an installation says so in a balloon.
    void tell_about_tray_once();
    // The current layout's splitter sizes, kept for switching back to it.
    void remember_layout_sizes();
    void restore_column_widths();
    void move_to_work_area_top();
    void centre_on_screen();
    void open_site_page(const QString& path);
    void open_contact();
    // Step of a node load: fetches a channel that has no usable metadata row.
    void fetch_missing_metadata(TKanalTree& row, TChannel& channel, int& channel_id);
    QString folder_ids_of_selection() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The page pane (main_window_panes.cpp): a row's page, shown with a
    // history of its own; what waits for the "Strona" tab to be shown.
    void show_row_page(const QString& address);
    void ask_for_page(const QString& address, bool new_row);
    void show_waiting_page();
    QWebEngineView* create_page_browser();
    bool page_tab_shown() const;

    QueryModule& db_;
    QStringList arguments_;
    Prompter* prompter_;
    Launcher* launcher_;
    MainState state_;
    IconLists icons_;
    WizardRunner wizard_;
    int wizard_channel_ = 0; // the channel the wizard has just added, still to be shown

    std::unique_ptr<Tray> tray_;
    std::unique_ptr<TreeCommands> tree_commands_;
    std::unique_ptr<MessageHandlers> message_handlers_;
    std::unique_ptr<WindowMessageReceiver> receiver_;
    std::unique_ptr<ItemActions> item_actions_;
    std::unique_ptr<ManualUpdate> manual_update_;
    // A node load runs; a load asked for meanwhile (the refresh after a
    // channel fetched during the load) is left to it.
    bool loading_node_ = false;
    int sort_column_ = 5;
    SortMarker sort_marker_ = SortMarker::descending;

    QTimer timer1_;
    QTimer timer4_;
    QTimer timer5_;
    QTimer konfiguruj_kanaly_timer_;

    QWidget* top_panel_ = nullptr;
    QToolBar* top_toolbar_ = nullptr;
    QList<QAction*> top_acts_;
    PageView* banner_ = nullptr;
    QSplitter* main_splitter_ = nullptr;
    QSplitter* right_splitter_ = nullptr;
    QWidget* nav_pane_ = nullptr;
    QToolBox* nav_toolbox_ = nullptr;
    ChannelTree* tree_ = nullptr;
    QToolBar* tree_toolbar_ = nullptr;
    QMenu* tree_menu_ = nullptr;
    QList<QAction*> tree_acts_;
    QLabel* catalog_label_ = nullptr;
    QProgressBar* catalog_progress1_ = nullptr;
    QProgressBar* catalog_progress2_ = nullptr;
    QLineEdit* search_edit_ = nullptr;
    QCheckBox* search_title_chk_ = nullptr;
    QCheckBox* search_body_chk_ = nullptr;
    QWidget* list_panel_ = nullptr;
    QToolBar* list_toolbar_ = nullptr;
    QList<QAction*> list_acts_;
    QLineEdit* filter_edit_ = nullptr;
    QComboBox* filter_combo_ = nullptr;
    QDateEdit* date_from_ = nullptr;
    QDateEdit* date_to_ = nullptr;
    QTableView* grid_ = nullptr;
    ItemListModel* items_model_ = nullptr;
    QMenu* bookmark_menu_ = nullptr;
    QMenu* grid_menu_ = nullptr;
    QList<QAction*> bookmark_acts_;
    QTabWidget* tabs_ = nullptr;
    PageView* display_pane_ = nullptr;
    QToolButton* new_channels_btn_ = nullptr;
    QAction* new_channels_act_ = nullptr;
    QWidget* page_tab_ = nullptr;
    QWidget* page_container_ = nullptr;
    // The address the page pane is to show once its tab is shown; a new row's
    // page starts a history of its own.
    QString waiting_page_;
    bool page_waiting_ = false;
    bool waiting_page_new_row_ = false;
    // A row's page clears the page pane's history when its load ends; an
    // interrupted load that ends first leaves the clearing to the next end.
    bool clear_page_history_ = false;
    QLineEdit* address_edit_ = nullptr;
    QList<QAction*> page_acts_;
    QLabel* status_panel_ = nullptr;
    QMenu* layout_menu_ = nullptr;
    QList<QAction*> layout_acts_;
    // The "Widok" layout shown and each layout's splitter sizes (tree panel
    // and list panel splitters); empty until the layout was shown.
    struct LayoutSizes {
        QList<int> tree;
        QList<int> list;
    };
    int layout_ = 0;
    std::array<LayoutSizes, 3> layout_sizes_;
    QTimer save_layout_timer_;
    QList<std::pair<QAction*, ServerAddress>> server_acts_;
    QAction* koniec_act_ = nullptr;
    QAction* plik_pokaz_act_ = nullptr;
    QAction* plik_zakoncz_act_ = nullptr;
};

} // namespace newsvane
