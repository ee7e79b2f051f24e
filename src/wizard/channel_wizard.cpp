/*
 * Drives the five-page channel wizard. Page 0 offers the catalog tree and an address field. Page 1
 * searches the typed address for feeds and lists them to tick, page 2 repeats the ticked
 * addresses, and page 3 takes the folder and settings; stepping onto page 4 runs the address road
 * and closes. The button handlers record the previous and current page, and steruj_dzialaniem acts
 * on that pair, so each step's work runs only on its matching transition. A tick in the catalog
 * tree short-circuits all this: Dalej then runs the catalog road and accepts at once. busy_ and
 * searching_ guard the buttons and closing while work runs.
 */
#include "wizard/channel_wizard.h"

#include "feeds/feed_discovery.h"
#include "integration/choice_tables.h"
#include "integration/log.h"
#include "integration/polish_language.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace newsvane {

namespace {

// Addresses shown in the grid are cut to this many characters. The cut text is also what
// ticked_addresses hands on, because it reads the grid's text column.
constexpr int kMaxAddressLength = 300;

// The hourglass while a page change runs.
class WaitCursor {
  public:
    // Override cursors stack, so each object pushes one cursor and its destructor pops exactly
    // that one; copying is deleted so that no second destructor pops twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

const char* const kOpisLines[][2] = {
    {"Wprowadź adres WWW strony, gdzie mam wyszukać kanały", ""},
    {"Po skończeniu wyszukiwania zaznacz kanały", "które chcesz dodać"},
    {"Potwierdź wybór kanałów", ""},
    {"", ""},
    {"", ""},
};

} // namespace

// build_window must run before anything writes to the widgets. The caption and description lines
// depend on current_page_ being 0, and both trees are filled before page 0 is shown.
ChannelWizard::ChannelWizard(QueryModule& db, QWidget* parent) : QDialog(parent), db_(db) {
    build_window();
    load_icons();
    opis_title_lbl_->setText(QStringLiteral("Newsvane"));
    opis_text_lbl_->setText(QStringLiteral("Aby wybrać proponowany kanał, zaznacz go w drzewku."));
    current_page_ = 0;
    previous_page_ = 0;
    caption_lbl_->setText(step_caption());
    gen_opis();
    fill_folder_tree();
    fill_catalog_tree();
    show_page(0);
}

ChannelWizard::~ChannelWizard() = default;

void ChannelWizard::set_adres(const QString& address) {
    QString text = address.trimmed();
    if (text.isEmpty())
        return;
    if (text.size() > 5 && text.startsWith(QLatin1String("feed:"), Qt::CaseInsensitive))
        text = text.mid(5);
    adres_edt_->setText(text);
}

// For example, page index 2 gives "Krok 3 z 5".
QString ChannelWizard::step_caption() const {
    return QStringLiteral("Krok ") + QString::number(current_page_ + 1) + QStringLiteral(" z ") +
           QString::number(kPageCount);
}

QString ChannelWizard::status_text() const {
    return status_lbl_->text();
}

// Lines are numbered from 1. Any other number returns an empty string instead of indexing outside
// the array.
QString ChannelWizard::opis_line(int line) const {
    const QLabel* labels[] = {opis1_lbl_, opis2_lbl_, opis3_lbl_};
    return line >= 1 && line <= 3 ? labels[line - 1]->text() : QString();
}

QString ChannelWizard::description_title() const {
    return opis_title_lbl_->text();
}

QString ChannelWizard::description_text() const {
    return opis_text_lbl_->text();
}

void ChannelWizard::message(const QString& text) {
    // The box needs the normal pointer, also while a page change shows the hourglass.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    // The guard pops the arrow cursor on every exit, so whatever cursor was showing underneath,
    // such as the hourglass, comes back.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    if (message_sink_)
        message_sink_(this, text);
    else
        QMessageBox::information(this, QStringLiteral("Newsvane"), text);
}

void ChannelWizard::show_page(int page) {
    pages_->setCurrentIndex(page);
}

// The clamp keeps an out-of-range current_page_ from indexing past kOpisLines.
void ChannelWizard::gen_opis() {
    const int page = qBound(0, current_page_, kPageCount - 1);
    opis1_lbl_->setText(QString::fromUtf8(kOpisLines[page][0]));
    opis2_lbl_->setText(QString::fromUtf8(kOpisLines[page][1]));
}

// Dalej is enabled only when the caller allows it and may_go_on agrees, so re-enabling the buttons
// never bypasses the ticked-address rule.
void ChannelWizard::klawisze(bool enabled) {
    wstecz_btn_->setEnabled(enabled);
    dalej_btn_->setEnabled(enabled && may_go_on());
}

// From the page of found addresses on, the wizard goes on (and finishes) only
// with at least one address ticked.
bool ChannelWizard::may_go_on() const {
    // With kPageCount 5 this covers pages 1 to 3; page 0 and page 4 skip the check. For example,
    // page 2 with nothing ticked blocks Dalej.
    const bool choosing = current_page_ >= 1 && current_page_ < kPageCount - 1;
    return !choosing || !ticked_addresses().isEmpty();
}

// While a search or a road runs, the buttons stay as klawisze(false) left them. Only changes made
// while idle update Dalej.
void ChannelWizard::update_next_button() {
    if (!busy_ && !searching_)
        dalej_btn_->setEnabled(may_go_on());
}

// A catalog tick wins over any typed address: the catalog road runs and the dialog is accepted
// without visiting the other pages. Otherwise previous_page_ is recorded first, so
// steruj_dzialaniem sees the transition.
void ChannelWizard::DalejClick() {
    if (busy_ || !may_go_on())
        return;
    WaitCursor wait;
    if (liczba_zaznaczonych_nodow() > 0) {
        run_catalog_road();
        accept();
        return;
    }
    previous_page_ = current_page_;
    // On the last page Dalej does not advance.
    if (current_page_ < kPageCount - 1) {
        ++current_page_;
        show_page(current_page_);
        steruj_dzialaniem();
    }
}

// Going back also records the transition. steruj_dzialaniem acts only on forward pairs, so
// stepping back redoes no search and no road.
void ChannelWizard::WsteczClick() {
    if (busy_ || current_page_ == 0)
        return;
    previous_page_ = current_page_;
    --current_page_;
    show_page(current_page_);
    steruj_dzialaniem();
}

void ChannelWizard::AnulujClick() {
    reject();
}

void ChannelWizard::reject() {
    if (searching_) {
        // The search stops waiting at once and starts no more work; the window
        // closes then.
        work_.cancel();
        return;
    }
    // While a road runs, Cancel and Escape are refused until the road has finished.
    if (busy_)
        return;
    QDialog::reject();
}

// The new-channel marks are cleared on every close, accepted or not. A database error is only
// logged, so the dialog still closes.
void ChannelWizard::done(int result) {
    try {
        clear_new_channel_flags(db_);
    } catch (const SqlError& error) {
        qCDebug(lcReader) << "new channel marks not cleared:" << error.what();
    }
    QDialog::done(result);
    // A download a cancel left running ends before the wizard is done; the
    // window is hidden meanwhile and the program keeps handling events.
    work_.wait_until_idle();
}

// The search runs only on the step from page 0 to 1, and only with no catalog tick. The chosen
// list is refilled on 1 to 2 and on 2 to 3. On 3 to 4 the address road runs if a folder is
// selected; otherwise a message appears and the wizard steps back, which calls this again with the
// pair 4 to 3.
void ChannelWizard::steruj_dzialaniem() {
    caption_lbl_->setText(step_caption());
    gen_opis();
    const int p = previous_page_;
    const int c = current_page_;
    if (p == 0 && c == 1 && liczba_zaznaczonych_nodow() == 0)
        wyszukaj_adresy_na_stronie(adres_edt_->text());
    if ((p == 1 && c == 2) || (p == 2 && c == 3))
        fill_chosen_list();
    if (p == 3 && c == 4) {
        if (grupy_tree_->currentItem() != nullptr) {
            // The ticked addresses are copied into accepted_ before the road starts, so the road
            // works from this snapshot.
            accepted_ = ticked_addresses();
            run_address_road();
            accept();
        } else {
            message(QStringLiteral("Zaznacz w drzewku jakiś kanał"));
            WsteczClick();
        }
    }
    update_next_button();
}

void ChannelWizard::wyszukaj_adresy_na_stronie(const QString& address) {
    klawisze(false);
    // Emptying the grid first means no ticks from an earlier search survive into a new one.
    fill_address_grid({});
    searching_ = true;
    work_.reset();
    FeedSearchView view;
    view.status = [this](const QString& text) { status_lbl_->setText(text); };
    view.append_status = [this](const QString& text) {
        status_lbl_->setText(status_lbl_->text() + text);
    };
    view.opis = [this](int line, const QString& text) {
        (line == 2 ? opis2_lbl_ : opis3_lbl_)->setText(text);
    };
    view.add_opis = [this](int line, const QString& text) {
        QLabel* label = line == 2 ? opis2_lbl_ : opis3_lbl_;
        label->setText(label->text() + text);
    };
    view.progress = [this](int minimum, int maximum, int value) {
        progress_->setRange(minimum, maximum);
        progress_->setValue(value);
    };
    view.message = [this](const QString& text) { message(text); };
    const BlockingRunner runner = work_.runner();
    view.run_blocking = runner.run;
    view.abort = runner.abort;
    const FeedSearchResult result = search_feed_addresses(address, view);
    searching_ = false;

    // A cancelled search closes the dialog here, because reject in this class only cancelled the
    // work and left the closing to this point.
    if (result.outcome == FeedSearchOutcome::cancelled || work_.cancelled()) {
        klawisze(true);
        QDialog::reject();
        return;
    }
    // An unreadable page returns the wizard to page 0, so the address can be edited.
    if (result.outcome == FeedSearchOutcome::unreadable) {
        WsteczClick();
        klawisze(true);
        return;
    }
    fill_address_grid(result.accepted);
    // The bar is set to full whatever the search last reported.
    progress_->setRange(0, 100);
    progress_->setValue(100);
    status_lbl_->setText(QStringLiteral("Znaleziono ") +
                         polish_count(result.accepted.size(), QStringLiteral("prawidłowy adres"),
                                      QStringLiteral("prawidłowe adresy"),
                                      QStringLiteral("prawidłowych adresów")));
    klawisze(true);
    // Disabling "Dalej" moved the focus on, possibly to "Anuluj". Enter goes
    // on once an address is ticked; until then the focus is on the addresses,
    // where Space ticks one.
    if (dalej_btn_->isEnabled()) {
        dalej_btn_->setFocus();
    } else {
        adres_grid_->setFocus();
        if (adres_grid_->rowCount() > 0)
            adres_grid_->setCurrentCell(0, 0);
    }
    // This must follow the grid fill, because it reads the subscribed_ map that fill_address_grid
    // has just loaded.
    name_subscribed(result.accepted);
}

// One row per address; an address already subscribed is shown greyed with a
// note and cannot be ticked.
void ChannelWizard::fill_address_grid(const QStringList& addresses) {
    // Signals are blocked so that building and ticking rows does not fire itemChanged, and so
    // update_next_button, once per cell.
    const QSignalBlocker quiet(adres_grid_);
    subscribed_.clear();
    // The database is read only when there are addresses to check. A read error leaves the map
    // empty, so every address is offered as new.
    if (!addresses.isEmpty()) {
        try {
            subscribed_ = subscribed_channels(db_);
        } catch (const SqlError& error) {
            qCDebug(lcReader) << "subscribed channels not read:" << error.what();
        }
    }
    adres_grid_->setRowCount(0);
    // Setting zero rows first drops every old item before the new rows are created.
    adres_grid_->setRowCount(int(addresses.size()));
    for (int row = 0; row < addresses.size(); ++row) {
        const QString address = addresses.at(row).left(kMaxAddressLength);
        // Matching uses subscription_key, so an address that differs only in host case or a
        // trailing slash still counts as subscribed.
        const auto known = subscribed_.constFind(subscription_key(address));
        const bool subscribed = known != subscribed_.constEnd();
        // A subscribed row lacks ItemIsEnabled, which greys it and keeps it from being ticked, so
        // ticked_addresses never returns its annotated text.
        const Qt::ItemFlags enabled = subscribed ? Qt::NoItemFlags : Qt::ItemIsEnabled;
        auto* tick = new QTableWidgetItem;
        tick->setFlags(enabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(Qt::Unchecked);
        adres_grid_->setItem(row, 0, tick);
        auto* text =
            new QTableWidgetItem(subscribed ? address + QStringLiteral(" (już subskrybowany: ") +
                                                  *known + QLatin1Char(')')
                                            : address);
        text->setFlags(enabled | Qt::ItemIsSelectable);
        if (subscribed)
            text->setToolTip(QStringLiteral("Ten kanał jest już subskrybowany: ") + *known);
        adres_grid_->setItem(row, 1, text);
    }
}

// When every address found is subscribed already, a message names them.
void ChannelWizard::name_subscribed(const QStringList& addresses) {
    QStringList lines;
    for (const QString& address : addresses) {
        const auto known = subscribed_.constFind(subscription_key(address));
        // A single address that is not yet subscribed ends this without a message.
        if (known == subscribed_.constEnd())
            return;
        lines << *known + QStringLiteral(" (") + address + QLatin1Char(')');
    }
    // An empty address list produces no lines, and so no message.
    if (!lines.isEmpty())
        message(already_subscribed_message(lines));
}

// Reads the column 1 text of each checked row in grid order; the roads add channels in this order.
QStringList ChannelWizard::ticked_addresses() const {
    QStringList addresses;
    for (int row = 0; row < adres_grid_->rowCount(); ++row)
        if (adres_grid_->item(row, 0)->checkState() == Qt::Checked)
            addresses.append(adres_grid_->item(row, 1)->text());
    return addresses;
}

void ChannelWizard::fill_chosen_list() {
    wybrane_lst_->clear();
    wybrane_lst_->addItems(ticked_addresses());
}

// Collects the ids of checked catalog items at any depth from each item's user role, then adds
// them one by one with a shared runner. The first id in tree order becomes new_channel_. The
// buttons are left disabled because accept follows.
void ChannelWizard::run_catalog_road() {
    busy_ = true;
    klawisze(false);
    anuluj_btn_->setEnabled(false);
    QList<int> ticked;
    for (QTreeWidgetItemIterator it(katalog_tree_); *it != nullptr; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            ticked.append((*it)->data(0, Qt::UserRole).toInt());
    const BlockingRunner run = work_.runner();
    for (int id : ticked)
        dodaj_kanal_z_katalogu(db_, id, run);
    if (!ticked.isEmpty())
        new_channel_ = ticked.first();
    busy_ = false;
}

void ChannelWizard::run_address_road() {
    busy_ = true;
    klawisze(false);
    anuluj_btn_->setEnabled(false);
    NewChannelSettings settings;
    // steruj_dzialaniem checks that a folder item is selected before calling this.
    settings.parent_id = grupy_tree_->currentItem()->data(0, Qt::UserRole).toInt();
    // The interval combo's text is itself the number of minutes.
    settings.interval_minutes = okres_cmb_->currentText().toInt();
    // Retention is looked up by index in the same table that filled the combo, so the index and
    // the table stay in step.
    settings.retention_days = retention_choices().at(usun_cmb_->currentIndex()).days;
    settings.notifications = powiadomienia_chk_->isChecked() ? 1 : 0;
    const QList<int> added = wczytaj_zaakceptowane_kanaly(
        db_, accepted_, settings, work_.runner(), [this](const QString& text) { message(text); });
    // new_channel_ stays 0 when no address could be added.
    if (!added.isEmpty())
        new_channel_ = added.first();
    busy_ = false;
}

// Without a hook, a name prompt creates a folder row under the selected id and saves it.
// Cancelling or giving a blank name returns no row.
std::optional<TKanalTree> ChannelWizard::run_folder_dialog(const TActParentText& place) {
    if (folder_dialog_)
        return folder_dialog_(this, place);
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QStringLiteral("Nowy katalog"),
                              QStringLiteral("Podaj nazwę katalogu"), QLineEdit::Normal, {}, &ok)
            .trimmed();
    if (!ok || name.isEmpty())
        return std::nullopt;
    TKanalTree row;
    row.kanal_nazwa = name;
    row.kanal_typ = kKindFolder;
    row.kanal_parent = place.selected_id;
    save_tree_row(db_, row);
    return row;
}

// The dialog lives on the stack, so it is destroyed before the result returns, after done has
// waited for leftover work. new_channel is read only on acceptance; otherwise the result carries
// 0.
WizardResult uruchom_kreator_kanalu(QueryModule& db, QWidget* parent, const QString& address,
                                    MessageSink messages, FolderDialogRunner folder_dialog) {
    ChannelWizard wizard(db, parent);
    wizard.set_message_sink(std::move(messages));
    wizard.set_folder_dialog(std::move(folder_dialog));
    wizard.set_adres(address);
    const bool accepted = wizard.exec() == QDialog::Accepted;
    return {accepted, accepted ? wizard.new_channel() : 0};
}

} // namespace newsvane
