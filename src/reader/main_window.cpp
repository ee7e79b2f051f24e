/*
 * The reader's main window. The constructor builds the widgets, then create_window runs the
 * start-up steps: installation id, purging old items, icons, tree, refresh wiring and tray. Three
 * timers then drive the delayed work: a counter hit after 3 s, the command-line wizard and
 * start-node selection after 1 s, and the catalog refresh and maintenance program, retried every
 * 20 s until the network is up. A tree click loads the node's items through kanalTreeClick. A
 * close is refused and the window goes to the tray unless zakoncz set state_.zamykanie. Dialogs
 * and messages go through prompter_, so they can be replaced.
 */
#include "reader/main_window.h"

#include "integration/folders.h"
#include "integration/log.h"
#include "integration/processes.h"
#include "integration/reachability.h"
#include "integration/server_addresses.h"
#include "integration/window_messages.h"
#include "reader/about_dialog.h"
#include "reader/item_actions.h"
#include "reader/item_list_model.h"
#include "reader/launcher.h"
#include "reader/manual_update.h"
#include "reader/message_handlers.h"
#include "reader/prompter.h"
#include "reader/tray.h"
#include "reader/tree_commands.h"
#include "reader/tree_view.h"
#include "reader/window_placement.h"
#include "settings/page_fallbacks.h"
#include "settings/settings_dialog.h"
#include "settings/version_check.h"
#include "storage/counters.h"
#include "storage/item_store.h"
#include "storage/query_module.h"
#include "storage/relauncher.h"
#include "storage/sql_error.h"
#include "wizard/catalog_refresh.h"
#include "wizard/opml.h"
#include "wizard/splash_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>

#include <utility>

namespace newsvane {

namespace {
constexpr char kOpmlFilter[] = "OPML (*.opml *.xml);;Wszystkie pliki (*)";
// Reading the installation id is retried a few times, not without end, so a
// database that cannot be opened still lets the window come up.
constexpr int kInstallationIdAttempts = 3;
constexpr int kTrayNoteMs = 5000;
} // namespace

// The tray and message handlers exist before the widgets are built. The manual update is made
// after build_window and before create_window starts the timers.
MainWindow::MainWindow(QueryModule& db, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), db_(db), arguments_(arguments), prompter_(&default_prompter()),
      launcher_(&default_launcher()) {
    tray_ = std::make_unique<Tray>();
    message_handlers_ = std::make_unique<MessageHandlers>(*this);
    build_window();
    create_manual_update();
    create_window();
}

MainWindow::~MainWindow() = default;

// The manual update is rebuilt because it takes the prompter when it is made. Without this it
// would keep showing errors through the old prompter.
void MainWindow::set_prompter(Prompter& prompter) {
    prompter_ = &prompter;
    create_manual_update();
}

// The manual update shows its errors through the window's prompter.
void MainWindow::create_manual_update() {
    // When the update finishes, the shown list is refreshed in place. A recorded failure updates
    // the tree's counts.
    manual_update_ = std::make_unique<ManualUpdate>(db_, *prompter_, this);
    manual_update_->set_progress({catalog_label_, catalog_progress2_, catalog_progress1_});
    manual_update_->set_refresh([this] { refresh_in_place(); });
    manual_update_->set_failure_recorded([this] { tree_->update_counts(); });
}

// The handlers are registered before listen, so no message arrives without a handler. Returns
// whether listening started.
bool MainWindow::listen_for_messages() {
    receiver_ = std::make_unique<WindowMessageReceiver>();
    message_handlers_->register_with(*receiver_);
    receiver_->set_handler(kMsgShowWindow, [this](int, int) { bring_to_front(); });
    return receiver_->listen();
}

void MainWindow::create_window() {
    read_installation_id();
    show_channels_page();
    purge_old_items();
    // Cleared so that the first show selects the start node. The date pickers start at one day
    // back and now.
    state_.start_wybrany = false;
    date_from_->setDateTime(QDateTime::currentDateTime().addDays(-1));
    date_to_->setDateTime(QDateTime::currentDateTime());
    icons_ = laduj_ikony();
    apply_icons();
    setWindowTitle(QStringLiteral("Newsvane"));
    centre_on_screen();
    state_.zamykanie = false;
    filter_combo_->addItems({QStringLiteral("Wg tytułu"), QStringLiteral("Wg opisu")});
    filter_combo_->setCurrentIndex(0);
    grid_styl_1();
    restore_window_layout();
    dsp_tree();
    ExpandTree();
    wire_refresh();
    wire_tray();
    laduj_reklamy_uaktualnienia(banner_);

    // Timers 4 and 5 fire once. The catalog timer repeats until konfiguruj_kanaly_timerTimer stops
    // it for good.
    timer4_.setSingleShot(true);
    timer4_.setInterval(3000);
    connect(&timer4_, &QTimer::timeout, this, &MainWindow::Timer4Timer);
    timer5_.setSingleShot(true);
    timer5_.setInterval(1000);
    connect(&timer5_, &QTimer::timeout, this, &MainWindow::Timer5Timer);
    konfiguruj_kanaly_timer_.setInterval(20000);
    connect(&konfiguruj_kanaly_timer_, &QTimer::timeout, this,
            &MainWindow::konfiguruj_kanaly_timerTimer);
    timer4_.start();
    timer5_.start();
    konfiguruj_kanaly_timer_.start();
}

void MainWindow::read_installation_id() {
    QString id;
    // Retries only while the id is blank, at most three times. After three blank answers an empty
    // id is stored.
    for (int attempt = 0; attempt < kInstallationIdAttempts && id.trimmed().isEmpty(); ++attempt)
        id = get_installation_id(db_);
    db_.set_installation_id(id.trimmed());
}

void MainWindow::purge_old_items() {
    try {
        // A failed purge is only logged, and the removal of orphaned items still runs.
        newsvane::purge_old_items(db_);
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "old items not purged:" << error.what();
    }
    // Items whose channel is gone.
    delete_channel_items(db_, 0);
}

void MainWindow::wire_tray() {
    tray_->set_frames(icons_.imagetrayok, icons_.logo);
    connect(tray_.get(), &Tray::quit_requested, this, &MainWindow::zakoncz);
    connect(tray_.get(), &Tray::show_requested, this, &MainWindow::pokaz);
    connect(tray_.get(), &Tray::double_clicked, this, &MainWindow::tray_double_click);
    connect(tray_.get(), &Tray::balloon_clicked, message_handlers_.get(),
            &MessageHandlers::TrayBalloonClick);
    // Without a notification area the menu bar offers the tray's commands.
    plik_pokaz_act_->setVisible(!tray_->available());
    plik_zakoncz_act_->setVisible(!tray_->available());
    // A right click on the window pops up the tray's menu at the pointer.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { tray_->menu()->popup(mapToGlobal(pos)); });
    tray_->activate();
}

void MainWindow::dsp_tree() {
    tree_->dsp_tree();
}

void MainWindow::ExpandTree() {
    tree_->ExpandTree();
}

void MainWindow::kanalTreeClick() {
    if (!tree_->hasFocus())
        tree_->setFocus();
    pobierz_dane_dla_kanalu();
}

void MainWindow::ustaw_na_kanale_newsvane() {
    // Right after the wizard added a channel, the tree shows that channel instead.
    const int added = std::exchange(wizard_channel_, 0);
    if (added > 0 && tree_->select_by_id(added, true)) {
        kanalTreeClick();
        state_.start_wybrany = true;
        return;
    }
    // The start node is chosen only while start_wybrany is false. Callers clear it to force a new
    // selection.
    if (state_.start_wybrany)
        return;
    if (tree_->select_by_id(kTreeStartId, false)) {
        kanalTreeClick();
        state_.start_wybrany = true;
    }
}

void MainWindow::ustaw_na_kanale_wyniki_wyszukiwania() {
    if (tree_->select_by_id(kTreeSearchId, false))
        kanalTreeClick();
}

void MainWindow::rozwin_ostatnio_uaktualniony_kanal() {
    // The selection result is not checked: kanalTreeClick loads whichever node is selected.
    tree_->select_by_id(state_.ostatni_nowy_kanal, true);
    kanalTreeClick();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Every show selects a node again, focuses the tree, updates the new-channels button and
    // reloads the banner.
    ustaw_na_kanale_newsvane();
    tree_->setFocus();
    update_new_channels_button();
    laduj_reklamy_uaktualnienia(banner_);
}

void MainWindow::network_came_back() {
    // The start-up work waits for the network; the timer's next tick would
    // find it too, up to twenty seconds later.
    if (db_.startup_done())
        return;
    konfiguruj_kanaly_timerTimer();
}

void MainWindow::centre_on_screen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The layout is saved on every close, including refused ones.
    save_window_layout();
    if (state_.zamykanie) {
        event->accept();
        return;
    }
    // Ignored closes keep the program running. Only zakoncz sets zamykanie.
    event->ignore();
    // Hidden (or minimised) once the refused close has run its course.
    // Without a notification area a hidden window could not be found again:
    // it stays on the task bar instead.
    QTimer::singleShot(0, this, [this] {
        if (tray_->available()) {
            hide();
            tell_about_tray_once();
        } else {
            showMinimized();
        }
    });
}

void MainWindow::tell_about_tray_once() {
    // Once the balloon has been shown, "1" is stored under the key, so later hides show nothing.
    const QString key = QStringLiteral("zasobnik_info");
    if (read_window_setting(key) == QLatin1String("1"))
        return;
    write_window_setting(key, QStringLiteral("1"));
    tray_->show_balloon(QStringLiteral("Newsvane"),
                        QStringLiteral("Newsvane działa dalej w zasobniku systemowym"),
                        kTrayNoteMs);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimising hides the window to the tray, where a click restores it.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_->available())
        QTimer::singleShot(0, this, [this] { hide(); });
}

void MainWindow::show_channels_page() {
    nav_toolbox_->setCurrentIndex(0);
}

void MainWindow::show_description_tab() {
    tabs_->setCurrentIndex(0);
}

void MainWindow::move_to_work_area_top() {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(x(), screen->availableGeometry().top());
}

void MainWindow::pokaz() {
    // Clears the minimised state, makes the window visible, moves it to the top of the work area,
    // then maximises, raises and activates it.
    show_channels_page();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    setVisible(true);
    move_to_work_area_top();
    showMaximized();
    raise();
    activateWindow();
}

void MainWindow::bring_to_front() {
    // Unlike pokaz, this keeps the window's size and position.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::tray_double_click() {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    move_to_work_area_top();
    // Resets the tray icon to its first frame.
    tray_->set_frame(0);
}

void MainWindow::zakoncz() {
    // The flag is set before close so that closeEvent accepts. In main the signal is queued, and
    // it stops the relauncher and quits once control returns to the event loop.
    state_.zamykanie = true;
    emit program_end_requested();
    close();
}

bool MainWindow::uruchom_kreator(const QString& address) {
    // Without a wizard, false. The new channel id is stored even when the wizard was not accepted.
    if (!wizard_)
        return false;
    const WizardResult result = wizard_(this, address);
    wizard_channel_ = result.new_channel;
    return result.accepted;
}

void MainWindow::dodaj_kanal() {
    show_description_tab();
    tree_->setFocus();
    // On acceptance the tree is rebuilt, and ustaw_na_kanale_newsvane selects the added channel.
    if (uruchom_kreator(QString())) {
        tree_->setFocus();
        dsp_tree();
        ExpandTree();
        ustaw_na_kanale_newsvane();
    }
    // Cleared whether the wizard was accepted or not, so the next show selects the start node
    // again.
    state_.start_wybrany = false;
    update_new_channels_button();
}

void MainWindow::Timer4Timer() {
    send_counter_hit(db_.installation_id());
}

void MainWindow::Timer5Timer() {
    timer5_.stop();
    // The first argument, trimmed, is the address handed to the wizard. Afterwards the start node,
    // or the added channel, is selected.
    if (!arguments_.isEmpty()) {
        if (uruchom_kreator(arguments_.first().trimmed())) {
            dsp_tree();
            ExpandTree();
            tree_->setFocus();
        }
    }
    state_.start_wybrany = false;
    ustaw_na_kanale_newsvane();
}

void MainWindow::konfiguruj_kanaly_timerTimer() {
    // Stopped on entry and restarted only when the network is missing. Once the start-up work has
    // run, no more ticks come.
    konfiguruj_kanaly_timer_.stop();
    update_new_channels_button();
    if (!check_network()) {
        konfiguruj_kanaly_timer_.start();
        status_panel_->setText(QStringLiteral("Brak połączenia"));
        return;
    }
    // A start-up already done ends here with the timer stopped.
    if (db_.startup_done())
        return;
    // Set first: events handled during the refresh start no second run.
    db_.set_startup_done(1);
    refresh_catalog();
    // The refresh leaves its last "Wczytuję: " line in the panel.
    status_panel_->clear();
    // Lets pending events, such as the cleared panel's repaint, be handled before the maintenance
    // program starts.
    QCoreApplication::processEvents();
    uruchom_vanechan();
    odczytaj_numer_wersji(db_, this);
}

void MainWindow::refresh_catalog() {
    // Runs once per database state. The flag is set even when the refresh threw SqlError.
    if (db_.catalog_refreshed())
        return;
    try {
        uaktualnij_kanaly_newsvane(db_, catalog_address(), QString::fromLatin1(kCatalogFile),
                                   main_window_report(new_channels_btn_, status_panel_));
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "catalog refresh:" << error.what();
    }
    laduj_reklamy_uaktualnienia(banner_);
    send_counter_hit(db_.installation_id());
    update_new_channels_button();
    db_.set_catalog_refreshed(1);
}

void MainWindow::uruchom_vanechan() {
    start_hidden(QString::fromLatin1(kMaintenanceProgram));
}

void MainWindow::update_new_channels_button() {
    int count = 0;
    try {
        // A failed count leaves 0, which hides the button.
        count = count_new_channels(db_);
    } catch (const SqlError& error) {
        qCWarning(lcReader) << "new channels not counted:" << error.what();
    }
    new_channels_act_->setVisible(count > 0);
}

void MainWindow::open_site_page(const QString& path) {
    QString site = server_address(ServerAddress::WebSite);
    if (site.isEmpty()) {
        qCDebug(lcReader) << "no web site address set";
        return;
    }
    // A slash is added only when missing: "site" + "page" becomes "site/page".
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    QDesktopServices::openUrl(QUrl(site + path));
}

void MainWindow::open_contact() {
    const QString contact = server_address(ServerAddress::Contact);
    if (contact.isEmpty()) {
        qCDebug(lcReader) << "no contact address set";
        return;
    }
    // The mailto: scheme is added unless the address already starts with it.
    QDesktopServices::openUrl(QUrl(contact.startsWith(QStringLiteral("mailto:"))
                                       ? contact
                                       : QStringLiteral("mailto:") + contact));
}

void MainWindow::importuj_opml() {
    const QString path = prompter_->ask_open_file(
        this, QStringLiteral("Importuj kanały z pliku OPML"), QString::fromLatin1(kOpmlFilter));
    // Cancelling the file dialog does nothing.
    if (path.isEmpty())
        return;
    QFile file(path);
    QList<OpmlOutline> outlines;
    QString error;
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else if (parse_opml(file.readAll(), outlines, error)) {
        try {
            const OpmlImportCounts counts = import_opml(db_, outlines, kTreeRootId);
            dsp_tree();
            ExpandTree();
            prompter_->show_message(this, opml_import_report(counts));
        } catch (const SqlError& failure) {
            prompter_->show_message(this, QStringLiteral("Błąd zapisu kanałów: ") + failure.what());
        }
        return;
    }
    prompter_->show_message(this, QStringLiteral("Nie udało się odczytać pliku OPML: ") + error);
}

void MainWindow::eksportuj_opml() {
    const QString path = prompter_->ask_save_file(
        this, QStringLiteral("Eksportuj kanały do pliku OPML"), QString::fromLatin1(kOpmlFilter));
    if (path.isEmpty())
        return;
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was.
    QSaveFile file(path);
    try {
        if (file.open(QIODevice::WriteOnly)) {
            file.write(write_opml(export_user_tree(db_), QStringLiteral("Newsvane")));
            if (file.commit())
                return;
        }
    } catch (const SqlError& failure) {
        // A read error from the database is reported on its own and skips the file error message.
        prompter_->show_message(this, QStringLiteral("Błąd odczytu kanałów: ") + failure.what());
        return;
    }
    prompter_->show_message(this, QStringLiteral("Nie udało się zapisać pliku OPML: ") +
                                      file.errorString());
}

void MainWindow::o_programie() {
    AboutDialog dialog(db_.installation_id(), this);
    prompter_->run_dialog(dialog);
}

void MainWindow::pobierz_newsy_kanalu() {
    const QTreeWidgetItem* node = tree_->selected_node();
    // With no node selected, nullopt is passed.
    manual_update_->Odwie1Click(node ? std::optional<int>(ChannelTree::node_id(node))
                                     : std::nullopt);
}

void MainWindow::pobierz_wszystkie_kanaly() {
    // A pass already running is not started again.
    if (manual_update_->busy())
        return;
    for (QProgressBar* bar : {catalog_progress1_, catalog_progress2_})
        bar->setVisible(true);
    // The bars are shown for the pass, which returns when it has finished.
    manual_update_->uaktualnij_wszystkie_kanaly();
    // A pass stopped by an error keeps its label and bars in sight.
    if (catalog_label_->text().isEmpty()) {
        for (QProgressBar* bar : {catalog_progress1_, catalog_progress2_})
            bar->setVisible(false);
    }
}

void MainWindow::ustawienia() {
    run_settings_dialog(db_, this);
}

} // namespace newsvane
