// Building the main window's widgets, menus and tool bars.
#include "reader/main_window.h"

#include "integration/folders.h"
#include "integration/page_view.h"
#include "integration/server_addresses.h"
#include "reader/display_pane.h"
#include "reader/item_actions.h"
#include "reader/item_list_model.h"
#include "reader/log_dialog.h"
#include "reader/prompter.h"
#include "reader/tray.h"
#include "reader/tree_commands.h"
#include "reader/tree_view.h"
#include "reader/window_font.h"
#include "reader/window_placement.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <numeric>

namespace newsvane {

namespace {

// The top panel has a fixed height and the banner beside it a fixed width, so when the window is
// resized only the stretch between the command tool bar and the banner changes.
constexpr int kTopPanelHeight = 70;
constexpr int kBannerWidth = 451;
// The tree panel's width on first start, before restore_window_layout applies any saved sizes.
constexpr int kTreePanelWidth = 259;
// On first start the list panel takes two fifths of the right side, the
// display tabs the rest; the shares hold when the window is resized.
constexpr int kListShare = 2;
// Used both as stretch factors and, times 100, as starting sizes: a right splitter that gains 100
// px gives 40 px to the list panel and 60 px to the display tabs.
constexpr int kDisplayShare = 3;
// Each divider drag or column resize restarts the single-shot save timer, so a drag writes the
// settings once, one second after it stops, rather than on every step.
constexpr int kSaveLayoutDelayMs = 1000;

// One key per layout, so each "Widok" layout keeps its own tree splitter sizes; layout 2 uses
// "widok2_kanaly".
QString tree_sizes_key(int layout) {
    return QStringLiteral("widok%1_kanaly").arg(layout);
}

// The list splitter's counterpart of tree_sizes_key; layout 0 uses "widok0_newsy".
QString list_sizes_key(int layout) {
    return QStringLiteral("widok%1_newsy").arg(layout);
}

// Sizes read back are used only when they fit the splitter they were saved for.
bool usable(const QList<int>& sizes) {
    // An empty list, a list of any other length, or one with a zero-sized pane fails; callers then
    // keep the current sizes or compute new ones.
    return sizes.size() == 2 && sizes[0] > 0 && sizes[1] > 0;
}

// The common look of the tree, list, description and page tool bars: small icons with no text,
// fixed in place.
QToolBar* small_toolbar() {
    auto* bar = new QToolBar;
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setMovable(false);
    return bar;
}

// Stacks the widgets with no margins or spacing; only the second gets stretch, so the first and
// third keep their own heights.
QWidget* column(QWidget* first, QWidget* second, QWidget* third = nullptr) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(first);
    layout->addWidget(second, 1);
    if (third)
        layout->addWidget(third);
    return box;
}

} // namespace

// The order of steps matters: build_navigation_pane creates tree_ and tree_toolbar_, and
// build_tree_commands, run later, adds buttons to that tool bar and connects to the tree's
// signals.
void MainWindow::build_window() {
    setObjectName(QStringLiteral("TfrmMain"));
    apply_window_font(this);
    // The starting size, kept when restore_window_layout finds no saved geometry.
    resize(1022, 702);
    build_menus();

    main_splitter_ = new QSplitter(Qt::Horizontal);
    right_splitter_ = new QSplitter(Qt::Vertical);
    nav_pane_ = build_navigation_pane();
    list_panel_ = build_list_panel();
    right_splitter_->addWidget(list_panel_);
    right_splitter_->addWidget(build_display_tabs());
    right_splitter_->setStretchFactor(0, kListShare);
    right_splitter_->setStretchFactor(1, kDisplayShare);
    // Only the 2:3 ratio matters here; the splitter has no real height until it is laid out.
    right_splitter_->setSizes({kListShare * 100, kDisplayShare * 100});
    main_splitter_->addWidget(nav_pane_);
    main_splitter_->addWidget(right_splitter_);
    // Only the right side grows with the window; the tree panel keeps its width.
    main_splitter_->setStretchFactor(1, 1);
    main_splitter_->setSizes({kTreePanelWidth, 760});
    // A 1 px minimum with non-collapsible children lets layouts 1 and 2 shrink a pane to 1 px
    // without it vanishing, which keeps both sizes above zero so that usable() accepts them.
    nav_pane_->setMinimumWidth(1);
    list_panel_->setMinimumHeight(1);
    for (QSplitter* splitter : {main_splitter_, right_splitter_}) {
        splitter->setChildrenCollapsible(false);
        splitter->setHandleWidth(5);
        splitter->setStyleSheet(
            QStringLiteral("QSplitter::handle { background: palette(button); }"));
    }

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    top_panel_ = build_top_panel();
    layout->addWidget(top_panel_);
    layout->addWidget(main_splitter_, 1);
    setCentralWidget(central);
    build_status_bar();
    build_tree_commands();
    // Single-shot: restarting it before it fires pushes the save back instead of queueing a second
    // save.
    save_layout_timer_.setSingleShot(true);
    save_layout_timer_.setInterval(kSaveLayoutDelayMs);
    connect(&save_layout_timer_, &QTimer::timeout, this, &MainWindow::save_window_layout);
}

// Example: leaving layout 0 at {259, 760} and {200, 300} for layout 1, never shown before, gives
// {1, 1018} and {1, 499}; layout 2 would give {1, 1018} and {200, 300}.
void MainWindow::interpret_wyglad_formy(int layout) {
    static const int tree_width[] = {200, 1, 1};
    static const int list_height[] = {200, 1, 200};
    // An out-of-range number is ignored before anything is remembered, so the current layout and
    // its sizes stay untouched.
    if (layout < 0 || layout > 2)
        return;
    // Must run before layout_ changes, so the sizes being left are stored under the layout they
    // belong to.
    remember_layout_sizes();
    layout_ = layout;
    const LayoutSizes& own = layout_sizes_[size_t(layout)];
    if (usable(own.tree) && usable(own.list)) {
        main_splitter_->setSizes(own.tree);
        right_splitter_->setSizes(own.list);
    } else {
        // The handles take their share: the panes have the sizes' sum.
        const QList<int> widths = main_splitter_->sizes();
        const QList<int> heights = right_splitter_->sizes();
        const int width_total = std::accumulate(widths.begin(), widths.end(), 0);
        const int height_total = std::accumulate(heights.begin(), heights.end(), 0);
        // qMax keeps the second pane at least 1 px: a splitter narrower than the fixed first size,
        // or one not yet laid out with a total of 0, gets {200, 1} rather than a negative size.
        main_splitter_->setSizes({tree_width[layout], qMax(1, width_total - tree_width[layout])});
        right_splitter_->setSizes(
            {list_height[layout], qMax(1, height_total - list_height[layout])});
    }
    if (layout == 0)
        update();
    // The new layout number and sizes reach the settings a second later through the save timer.
    save_layout_timer_.start();
}

// Writes to layout_sizes_ at index layout_, so it always files sizes under the layout that is
// currently shown.
void MainWindow::remember_layout_sizes() {
    // A splitter that was never laid out has no sizes worth keeping.
    if (!usable(main_splitter_->sizes()) || !usable(right_splitter_->sizes()))
        return;
    layout_sizes_[size_t(layout_)] = {main_splitter_->sizes(), right_splitter_->sizes()};
}

// Stopping the timer keeps a pending delayed save from writing everything again right after an
// explicit save.
void MainWindow::save_window_layout() {
    save_layout_timer_.stop();
    // The current divider positions go into layout_sizes_ first, so the loop below writes them
    // with the other layouts' sizes.
    remember_layout_sizes();
    write_window_bytes(QStringLiteral("geometria"), saveGeometry());
    write_window_bytes(QStringLiteral("stan"), saveState());
    write_window_setting(QStringLiteral("widok"), QString::number(layout_));
    // All three layouts are written, including ones never shown, whose lists are still empty.
    for (int layout = 0; layout < int(layout_sizes_.size()); ++layout) {
        write_window_sizes(tree_sizes_key(layout), layout_sizes_[size_t(layout)].tree);
        write_window_sizes(list_sizes_key(layout), layout_sizes_[size_t(layout)].list);
    }
    // The widths are those of "Widok pełny"; "Widok opis" hides the columns.
    if (!grid_->isColumnHidden(kColumnTick)) {
        QList<int> widths;
        for (int column = 0; column < kItemColumnCount; ++column)
            widths.append(grid_->columnWidth(column));
        write_window_sizes(QStringLiteral("kolumny"), widths);
    }
}

// The signal connections come last: setColumnWidth in restore_column_widths emits sectionResized,
// and connecting earlier would start a save during the restore itself.
void MainWindow::restore_window_layout() {
    const QByteArray geometry = read_window_bytes(QStringLiteral("geometria"));
    // An empty value means nothing was saved; the window then keeps the size set in build_window.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray window_state = read_window_bytes(QStringLiteral("stan"));
    if (!window_state.isEmpty())
        restoreState(window_state);
    for (int layout = 0; layout < int(layout_sizes_.size()); ++layout)
        layout_sizes_[size_t(layout)] = {read_window_sizes(tree_sizes_key(layout)),
                                         read_window_sizes(list_sizes_key(layout))};
    bool ok = false;
    const int layout = read_window_setting(QStringLiteral("widok")).toInt(&ok);
    // A missing or non-numeric value fails toInt and gives 0, and so does an out-of-range one such
    // as "5".
    layout_ = ok && layout >= 0 && layout < int(layout_sizes_.size()) ? layout : 0;
    const LayoutSizes& own = layout_sizes_[size_t(layout_)];
    // When the chosen layout has no usable saved sizes, the splitters keep the sizes set in
    // build_window, even for layouts 1 and 2.
    if (usable(own.tree) && usable(own.list)) {
        main_splitter_->setSizes(own.tree);
        right_splitter_->setSizes(own.list);
    }
    restore_column_widths();
    // Later moves of a divider or a column are saved shortly after.
    for (QSplitter* splitter : {main_splitter_, right_splitter_})
        connect(splitter, &QSplitter::splitterMoved, &save_layout_timer_,
                qOverload<>(&QTimer::start));
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, &save_layout_timer_,
            qOverload<>(&QTimer::start));
}

// Applies at most kItemColumnCount widths; a shorter list leaves the remaining columns as they
// are, and a zero or negative entry keeps that column's width.
void MainWindow::restore_column_widths() {
    const QList<int> widths = read_window_sizes(QStringLiteral("kolumny"));
    for (int column = 0; column < qMin(int(widths.size()), int(kItemColumnCount)); ++column) {
        if (widths[column] > 0)
            grid_->setColumnWidth(column, widths[column]);
    }
}

// "Koniec" goes through close() and so through closeEvent, while "Zakończ" calls zakoncz directly.
void MainWindow::build_menus() {
    QMenu* plik = menuBar()->addMenu(QStringLiteral("Plik"));
    plik->addAction(QStringLiteral("Importuj kanały z pliku OPML..."), this,
                    [this] { importuj_opml(); });
    plik->addAction(QStringLiteral("Eksportuj kanały do pliku OPML..."), this,
                    [this] { eksportuj_opml(); });
    plik->addSeparator();
    koniec_act_ = plik->addAction(QStringLiteral("Koniec"), this, [this] { close(); });
    plik_pokaz_act_ = plik->addAction(QStringLiteral("Pokaż"), this, [this] { pokaz(); });
    plik_zakoncz_act_ = plik->addAction(QStringLiteral("Zakończ"), this, [this] { zakoncz(); });

    QMenu* program = menuBar()->addMenu(QStringLiteral("Program"));
    program->addAction(QStringLiteral("Ustawienia"), this, [this] { ustawienia(); });

    QMenu* kanaly = menuBar()->addMenu(QStringLiteral("Kanały RSS"));
    QAction* katalog =
        kanaly->addAction(QStringLiteral("Największy polski katalog RSS"), this,
                          [this] { open_site_page(QStringLiteral("katalog_rss.php?z=1")); });

    QMenu* pomoc = menuBar()->addMenu(QStringLiteral("Pomoc"));
    pomoc->addAction(QStringLiteral("O programie"), this, [this] { o_programie(); });
    QAction* help = pomoc->addAction(QStringLiteral("Pomoc programu"), this,
                                     [this] { open_site_page(QStringLiteral("pomoc.php")); });
    QAction* contact =
        pomoc->addAction(QStringLiteral("Kontakt"), this, [this] { open_contact(); });
    pomoc->addAction(QStringLiteral("Dziennik programu"), this, [this] {
        LogDialog dialog(this);
        prompter_->run_dialog(dialog);
    });
    // Pairs each command with the server address it opens; update_server_commands enables each one
    // only while its address is set.
    server_acts_ = {{katalog, ServerAddress::WebSite},
                    {help, ServerAddress::WebSite},
                    {contact, ServerAddress::Contact}};
    // The addresses are read from sys.ini each time a menu opens, so one set
    // meanwhile enables its commands.
    for (QMenu* menu : {kanaly, pomoc})
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::update_server_commands);
    // Sets the commands' state once at build time, before either menu has been opened.
    update_server_commands();
}

// The actions only, in the order of server_acts_: catalog, help, contact.
QList<QAction*> MainWindow::server_actions() const {
    QList<QAction*> actions;
    for (const auto& entry : server_acts_)
        actions.append(entry.first);
    return actions;
}

void MainWindow::update_server_commands() {
    for (const auto& [action, address] : server_acts_)
        action->setEnabled(!server_address(address).isEmpty());
}

// top_acts_ ends up as "Nowy Kanał", "Pobierz", "Ustawienia", then the "Widok" button; apply_icons
// relies on this order for global_menu images 0 to 3.
QWidget* MainWindow::build_top_panel() {
    top_toolbar_ = new QToolBar;
    top_toolbar_->setIconSize(QSize(32, 32));
    top_toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    top_toolbar_->setMovable(false);
    top_acts_ = {
        top_toolbar_->addAction(QStringLiteral("Nowy Kanał"), this, [this] { dodaj_kanal(); }),
        top_toolbar_->addAction(QStringLiteral("Pobierz"), this,
                                [this] { pobierz_wszystkie_kanaly(); }),
        top_toolbar_->addAction(QStringLiteral("Ustawienia"), this, [this] { ustawienia(); }),
    };
    layout_menu_ = new QMenu(this);
    const QStringList layouts = {QStringLiteral("Kanały, newsy i przeglądarka"),
                                 QStringLiteral("Przeglądarka"),
                                 QStringLiteral("Newsy i przeglądarka")};
    // The menu order must match the index tables in interpret_wyglad_formy, since each action
    // passes its own position i as the layout number.
    for (int i = 0; i < layouts.size(); ++i)
        layout_acts_.append(
            layout_menu_->addAction(layouts[i], this, [this, i] { interpret_wyglad_formy(i); }));
    auto* widok = new QToolButton;
    widok->setText(QStringLiteral("Widok"));
    widok->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    widok->setIconSize(QSize(32, 32));
    widok->setMenu(layout_menu_);
    widok->setPopupMode(QToolButton::InstantPopup);
    // Appended last so that apply_icons finds the "Widok" button as top_acts_.last().
    top_acts_.append(top_toolbar_->addWidget(widok));

    banner_ = new PageView;
    banner_->setFixedWidth(kBannerWidth);
    wire_banner();

    auto* panel = new QWidget;
    panel->setFixedHeight(kTopPanelHeight);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(top_toolbar_);
    // The stretch keeps the tool bar at the left and the fixed-width banner at the right edge.
    layout->addStretch();
    layout->addWidget(banner_);
    return panel;
}

QWidget* MainWindow::build_navigation_pane() {
    nav_toolbox_ = new QToolBox;
    nav_toolbox_->addItem(build_channels_page(), QStringLiteral("Kanały"));
    nav_toolbox_->addItem(build_search_page(), QStringLiteral("Wyszukiwanie"));
    nav_toolbox_->setMinimumWidth(1);
    return nav_toolbox_;
}

QWidget* MainWindow::build_channels_page() {
    tree_toolbar_ = small_toolbar();
    // Created here with the shared database and state, before build_tree_commands connects to its
    // signals.
    tree_ = new ChannelTree(db_, state_);

    catalog_label_ = new QLabel;
    catalog_progress1_ = new QProgressBar;
    catalog_progress2_ = new QProgressBar;
    auto* foot = new QWidget;
    auto* foot_layout = new QVBoxLayout(foot);
    foot_layout->setContentsMargins(2, 2, 2, 2);
    foot_layout->addWidget(catalog_label_);
    // Both progress bars start hidden, with a fixed thin height and no text.
    for (QProgressBar* bar : {catalog_progress1_, catalog_progress2_}) {
        bar->setFixedHeight(10);
        bar->setTextVisible(false);
        bar->setVisible(false);
        foot_layout->addWidget(bar);
    }
    return column(tree_toolbar_, tree_, foot);
}

// The "Szukaj" button and Enter in the search box both run szukaj_btnClick; searching titles is
// checked by default.
QWidget* MainWindow::build_search_page() {
    search_edit_ = new QLineEdit;
    search_title_chk_ = new QCheckBox(QStringLiteral("W tytule"));
    search_title_chk_->setChecked(true);
    search_body_chk_ = new QCheckBox(QStringLiteral("W treści"));
    auto* szukaj = new QPushButton(QStringLiteral("Szukaj"));
    connect(szukaj, &QPushButton::clicked, this, [this] { szukaj_btnClick(); });
    connect(search_edit_, &QLineEdit::returnPressed, this, [this] { szukaj_btnClick(); });

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(search_edit_);
    layout->addWidget(search_title_chk_);
    layout->addWidget(search_body_chk_);
    layout->addWidget(szukaj);
    layout->addStretch();
    return page;
}

// Order matters: build_bookmark_menu connects to grid_, so build_grid runs first, and
// build_list_commands puts bookmark_menu_ on its "Zakładki" button, so the menu must already
// exist.
QWidget* MainWindow::build_list_panel() {
    list_toolbar_ = small_toolbar();
    build_grid();
    build_bookmark_menu();
    build_list_commands();
    // The grid takes the panel's height; the tool bar and the filter row keep theirs.
    list_panel_ = column(list_toolbar_, grid_);
    // Index 1 puts the filter row between the tool bar and the grid, with no stretch, so the grid
    // keeps all the extra height.
    static_cast<QVBoxLayout*>(list_panel_->layout())->insertWidget(1, build_filter_row());
    return list_panel_;
}

void MainWindow::build_grid() {
    items_model_ = new ItemListModel(db_, this);
    grid_ = new QTableView;
    grid_->setModel(items_model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    QHeaderView* header = grid_->horizontalHeader();
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Starting widths, which restore_column_widths may later replace with saved ones.
    const int widths[] = {30, 30, 30, 250, 150, 150, 120, 150};
    for (int column = 0; column < kItemColumnCount; ++column)
        grid_->setColumnWidth(column, widths[column]);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { ustal_sortowanie(column); });
    // Moving through the rows restarts the 500 ms single-shot timer each time, so dsp_sel_item
    // runs once, after the selection has rested.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { timer1_.start(); });
    // When the first row is already current, a press on it changes no row and starts no timer, so
    // the item is shown directly.
    connect(grid_, &QTableView::pressed, this, [this](const QModelIndex& index) {
        if (index.row() == 0 && grid_->currentIndex().row() == 0)
            dsp_sel_item();
    });
    connect(grid_, &QTableView::doubleClicked, this,
            [this] { item_actions_->podwojne_klikniecie(); });
    timer1_.setSingleShot(true);
    timer1_.setInterval(500);
    connect(&timer1_, &QTimer::timeout, this, [this] { dsp_sel_item(); });
}

// Six actions: "Zakładka 1" to "Zakładka 5" set bookmarks 1 to 5, and "Bez Zakładki" sets 0;
// apply_icons maps their images by this order.
void MainWindow::build_bookmark_menu() {
    bookmark_menu_ = new QMenu(this);
    for (int n = 1; n <= 5; ++n)
        bookmark_acts_.append(
            bookmark_menu_->addAction(QStringLiteral("Zakładka %1").arg(n), this,
                                      [this, n] { item_actions_->ustaw_zakladke(n); }));
    bookmark_acts_.append(bookmark_menu_->addAction(QStringLiteral("Bez Zakładki"), this,
                                                    [this] { item_actions_->ustaw_zakladke(0); }));
    grid_menu_ = new QMenu(this);
    grid_menu_->addAction(QStringLiteral("Zakładka"), this,
                          [this] { item_actions_->ustaw_zakladke(1); });
    // A right-click in the bookmark column offers the full bookmark menu; anywhere else the short
    // menu offers only bookmark 1.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = grid_->columnAt(pos.x()) == kColumnBookmark ? bookmark_menu_ : grid_menu_;
        menu->popup(grid_->viewport()->mapToGlobal(pos));
    });
}

// The table order fixes list_acts_ indices: apply_icons takes menugrid image i for entry i and
// finds the "Zakładki" button at index 5.
void MainWindow::build_list_commands() {
    item_actions_ = std::make_unique<ItemActions>(*this);
    ItemActions* actions = item_actions_.get();
    // An entry with no run becomes a tool button that opens bookmark_menu_, not a plain action.
    const struct {
        const char* hint;
        std::function<void()> run;
    } commands[] = {
        {"Zaznacz Wszystkie", [actions] { actions->zaznacz_wszystkie(); }},
        {"Odznacz Wszystkie", [actions] { actions->odznacz_wszystkie(); }},
        {"Pokaż bieżący", [actions] { actions->odpal_bierzacy(); }},
        {"Pokaż zaznaczone", [actions] { actions->odpal_zaznaczone(); }},
        {"Zaznacz wszystkie jako przeczytane", [actions] { actions->zaznacz_jako_przeczytane(); }},
        {"Zakładki", nullptr},
        {"Widok pełny", [this] { grid_styl_1(); }},
        {"Widok opis", [this] { grid_styl_2(); }},
        {"Wyślij link mailem", [actions] { actions->wyslij_mailem(); }},
        {"Usuń", [actions] { actions->usun(); }},
        {"Wyczyść wszystkie wiadomości zebrane przez Łowcę",
         [actions] { actions->wyczysc_lowce(); }},
    };
    for (const auto& command : commands) {
        const QString hint = QString::fromUtf8(command.hint);
        QAction* action = nullptr;
        if (command.run) {
            action = list_toolbar_->addAction(hint, this, command.run);
        } else {
            auto* button = new QToolButton;
            button->setMenu(bookmark_menu_);
            button->setPopupMode(QToolButton::InstantPopup);
            action = list_toolbar_->addWidget(button);
            // The widget action gets the hint as its text, so every entry of list_acts_ carries
            // its command's name.
            action->setText(hint);
            button->setToolTip(hint);
        }
        action->setToolTip(hint);
        list_acts_.append(action);
    }
    // The hunter button shows only while the hunter node is loaded.
    list_acts_.last()->setVisible(false);
}

QWidget* MainWindow::build_filter_row() {
    filter_edit_ = new QLineEdit;
    filter_combo_ = new QComboBox;
    date_from_ = new QDateEdit;
    date_to_ = new QDateEdit;
    // Both pickers show a calendar popup and the same date format.
    for (QDateEdit* date : {date_from_, date_to_}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // A key released in the picker or a day picked in its calendar reloads.
        date->installEventFilter(this);
        connect(date->calendarWidget(), &QCalendarWidget::clicked, this,
                [this] { QTimer::singleShot(0, this, [this] { pobierz_dane_dla_kanalu(); }); });
    }
    // Every keystroke in the filter box and every combo change runs filtruj.
    connect(filter_edit_, &QLineEdit::textChanged, this, [this] { filtruj(); });
    connect(filter_combo_, &QComboBox::currentIndexChanged, this, [this] { filtruj(); });
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new QLabel(QStringLiteral("Filtruj")));
    layout->addWidget(filter_edit_, 1);
    layout->addWidget(filter_combo_);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("Od:")));
    layout->addWidget(date_from_);
    layout->addWidget(new QLabel(QStringLiteral("Do:")));
    layout->addWidget(date_to_);
    return row;
}

// Any switch to the "Strona" tab loads the address that waited while the tab was hidden.
QWidget* MainWindow::build_display_tabs() {
    tabs_ = new QTabWidget;
    tabs_->addTab(build_description_tab(), QStringLiteral("Opis"));
    page_tab_ = build_page_tab();
    tabs_->addTab(page_tab_, QStringLiteral("Strona"));
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        if (page_tab_shown())
            show_waiting_page();
    });
    return tabs_;
}

// The "Nowe Kanały" button starts hidden and, when clicked, runs the same add-channel command as
// "Nowy Kanał".
QWidget* MainWindow::build_description_tab() {
    QToolBar* bar = small_toolbar();
    bar->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                   QStringLiteral("Drukuj"), this, [this] { print_preview(display_pane_, this); });
    new_channels_btn_ = new QToolButton;
    new_channels_btn_->setText(QStringLiteral("Nowe Kanały"));
    new_channels_btn_->setToolTip(QStringLiteral("Pojawiły się nowe kanały w katalogu Newsvane"));
    new_channels_btn_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(new_channels_btn_, &QToolButton::clicked, this, [this] { dodaj_kanal(); });
    new_channels_act_ = bar->addWidget(new_channels_btn_);
    new_channels_act_->setVisible(false);
    display_pane_ = new PageView;
    wire_display_pane();
    return column(bar, display_pane_);
}

// page_acts_ indices follow the buttons table (0 go, 1 back, 2 forward, 3 stop, 4 reload, 5
// search, 6 print); the connects below use these indices, so both must change together.
QWidget* MainWindow::build_page_tab() {
    QToolBar* bar = small_toolbar();
    address_edit_ = new QLineEdit;
    const struct {
        QStyle::StandardPixmap icon;
        const char* hint;
    } buttons[] = {{QStyle::SP_ArrowRight, "Idź do strony"},
                   {QStyle::SP_ArrowBack, "Poprzednia"},
                   {QStyle::SP_ArrowForward, "Następna"},
                   {QStyle::SP_BrowserStop, "Stop"},
                   {QStyle::SP_BrowserReload, "Odśwież"},
                   {QStyle::SP_FileDialogContentsView, "Wyszukaj"},
                   {QStyle::SP_FileDialogDetailedView, "Drukuj"}};
    bar->addWidget(address_edit_);
    for (const auto& button : buttons)
        page_acts_.append(
            bar->addAction(style()->standardIcon(button.icon), QString::fromUtf8(button.hint)));
    // The returned slot reads state_.page_browser at click time, so a click made before the page
    // browser exists does nothing.
    const auto on_page = [this](QWebEnginePage::WebAction action) {
        return [this, action] {
            if (QWebEngineView* page = state_.page_browser)
                page->triggerPageAction(action);
        };
    };
    // The address is trimmed, so spaces around it are dropped before navigating.
    const auto go = [this] { nawiguj_webbrowser3_tworz(address_edit_->text().trimmed()); };
    connect(page_acts_[0], &QAction::triggered, this, go);
    connect(address_edit_, &QLineEdit::returnPressed, this, go);
    connect(page_acts_[1], &QAction::triggered, this, on_page(QWebEnginePage::Back));
    connect(page_acts_[2], &QAction::triggered, this, on_page(QWebEnginePage::Forward));
    connect(page_acts_[3], &QAction::triggered, this, on_page(QWebEnginePage::Stop));
    connect(page_acts_[4], &QAction::triggered, this, on_page(QWebEnginePage::Reload));
    connect(page_acts_[5], &QAction::triggered, this,
            [this] { nawiguj_webbrowser3_tworz(search_page_address()); });
    connect(page_acts_[6], &QAction::triggered, this,
            [this] { print_preview(state_.page_browser, this); });
    // Starts with a white background and a margin-free layout that holds no widget.
    page_container_ = new QWidget;
    page_container_->setAutoFillBackground(true);
    QPalette white = page_container_->palette();
    white.setColor(QPalette::Window, Qt::white);
    page_container_->setPalette(white);
    auto* page_layout = new QVBoxLayout(page_container_);
    page_layout->setContentsMargins(0, 0, 0, 0);
    return column(bar, page_container_);
}

// Each command becomes both a context-menu item and a tool-bar button with the same slot;
// tree_acts_ alternates item and button, so apply_icons uses i / 2 for both.
void MainWindow::build_tree_commands() {
    tree_commands_ = std::make_unique<TreeCommands>(*this);
    tree_menu_ = new QMenu(this);
    struct Command {
        const char* caption;
        const char* hint;
        std::function<void()> run;
    };
    const Command commands[] = {
        {"Dodaj Katalog", "Dodaj Katalog", [this] { tree_commands_->dodaj_katalog(); }},
        {"Dodaj Kanał", "Dodaj kanał", [this] { dodaj_kanal(); }},
        {"Pobierz Newsy", "Pobierz Newsy", [this] { pobierz_newsy_kanalu(); }},
        {"Właściwości", "Właściwości", [this] { tree_commands_->wlasciwosci(); }},
        {"Usuń kanał", "Usuń Kanał", [this] { tree_commands_->usun(); }},
        {"Wyczyść kanał", "Wyczyść Kanał", [this] { tree_commands_->wyczysc(); }},
    };
    for (const Command& command : commands) {
        QAction* item =
            tree_menu_->addAction(QString::fromUtf8(command.caption), this, command.run);
        QAction* button =
            tree_toolbar_->addAction(QString::fromUtf8(command.caption), this, command.run);
        button->setToolTip(QString::fromUtf8(command.hint));
        tree_acts_.append(item);
        tree_acts_.append(button);
        // The separator follows "Dodaj Kanał", the second command.
        if (tree_menu_->actions().size() == 2)
            tree_menu_->addSeparator();
    }
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { tree_menu_->popup(tree_->viewport()->mapToGlobal(pos)); });
    // Activating a node loads it through kanalTreeClick; dropping onto a node is handed to the
    // tree commands with the target item.
    connect(tree_, &ChannelTree::node_activated, this, [this] { kanalTreeClick(); });
    connect(tree_, &ChannelTree::node_dropped, this,
            [this](QTreeWidgetItem* target) { tree_commands_->kanalTreeDragDrop(target); });
}

void MainWindow::build_status_bar() {
    status_panel_ = new QLabel;
    status_panel_->setMinimumWidth(50);
    statusBar()->addWidget(status_panel_);
}

// Maps image lists to actions by index, so it depends on the action orders set up by the build
// functions above.
void MainWindow::apply_icons() {
    setWindowIcon(icons_.logo);
    tree_->set_icons(icons_.tree);
    for (int i = 0; i < top_acts_.size(); ++i)
        top_acts_[i]->setIcon(icon_at(icons_.global_menu, i));
    if (auto* widok = qobject_cast<QToolButton*>(top_toolbar_->widgetForAction(top_acts_.last())))
        widok->setIcon(icon_at(icons_.global_menu, 3));
    for (int i = 0; i < layout_acts_.size(); ++i)
        layout_acts_[i]->setIcon(icon_at(icons_.global_menu, 4 + i));
    // Menu and tool-bar actions alternate in tree_acts_.
    for (int i = 0; i < tree_acts_.size(); ++i)
        tree_acts_[i]->setIcon(icon_at(icons_.popuptree, i / 2));
    for (int i = 0; i < list_acts_.size(); ++i)
        list_acts_[i]->setIcon(icon_at(icons_.menugrid, i));
    // The icon goes on the "Zakładki" button itself, since its toolbar action only wraps that
    // widget.
    if (auto* bookmarks = qobject_cast<QToolButton*>(list_toolbar_->widgetForAction(list_acts_[5])))
        bookmarks->setIcon(icon_at(icons_.menugrid, 5));
    // "Zakładka 1" .. "Zakładka 5" show their bookmark's image, "Bez Zakładki" image 0.
    for (int i = 0; i < bookmark_acts_.size(); ++i)
        bookmark_acts_[i]->setIcon(icon_at(icons_.zakladki, (i + 1) % 6));
    items_model_->set_icons(icons_.zakladki, icons_.przeczytane);
    // Navigator images follow the toolbox pages: "Kanały" at 0, "Wyszukiwanie" at 1.
    for (int i = 0; i < nav_toolbox_->count(); ++i)
        nav_toolbox_->setItemIcon(i, icon_at(icons_.navigator, i));
    new_channels_btn_->setIcon(icon_at(icons_.tree, 7));
}

} // namespace newsvane
