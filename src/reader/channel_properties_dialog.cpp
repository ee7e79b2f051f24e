/*
 * Edits one tree row's channel settings and shows how its last download went. The constructor
 * builds the widgets and then fills the interval and retention boxes. set_row, which must be
 * called after that, copies the row into the fields and loads the download outcome from the
 * database. zapisz_btnClick checks the typed interval, merges the fields back into row_, writes
 * row_ through update_tree_settings and closes the dialog. A rejected interval leaves the dialog
 * open after the prompter's message.
 */
#include "reader/channel_properties_dialog.h"

#include "integration/choice_tables.h"
#include "reader/prompter.h"
#include "reader/window_font.h"
#include "storage/channel_health.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace newsvane {

ChannelPropertiesDialog::ChannelPropertiesDialog(QueryModule& db, Prompter& prompter,
                                                 QWidget* parent)
    : QDialog(parent), db_(db), prompter_(prompter) {
    apply_window_font(this);
    setWindowTitle(QStringLiteral("Właściwości kanału"));
    setMinimumWidth(470);

    auto* tabs = new QTabWidget;
    tabs->addTab(build_tab(), QStringLiteral("Właściwości kanału"));

    zapisz_btn_ = new QPushButton(QStringLiteral(" Zapisz"));
    anuluj_btn_ = new QPushButton(QStringLiteral("Anuluj "));
    zapisz_btn_->setDefault(true);
    connect(zapisz_btn_, &QPushButton::clicked, this, &ChannelPropertiesDialog::zapisz_btnClick);
    connect(anuluj_btn_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(zapisz_btn_);
    buttons->addWidget(anuluj_btn_);

    status_ = new QStatusBar;
    status_->setSizeGripEnabled(false);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 4);
    body->addWidget(tabs);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body);
    layout->addWidget(status_);

    // Runs last because it needs the combo boxes built above; set_row then overrides these
    // defaults.
    fill_boxes();
}

QWidget* ChannelPropertiesDialog::build_tab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(build_name_group());
    layout->addWidget(build_update_group());
    layout->addStretch();
    return page;
}

QWidget* ChannelPropertiesDialog::build_name_group() {
    auto* group = new QGroupBox(QStringLiteral("Nazwa kanału, link"));
    nazwa_edt_ = new QLineEdit;
    link_edt_ = new QLineEdit;
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Nazwa kanału:")), 0, 0);
    grid->addWidget(nazwa_edt_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Link do kanału:")), 1, 0);
    grid->addWidget(link_edt_, 1, 1);
    pobranie_lbl_ = new QLabel;
    pobranie_lbl_->setWordWrap(true);
    grid->addWidget(new QLabel(QStringLiteral("Ostatnie pobranie:")), 2, 0);
    grid->addWidget(pobranie_lbl_, 2, 1);
    return group;
}

QWidget* ChannelPropertiesDialog::build_update_group() {
    auto* group = new QGroupBox(QStringLiteral("Aktualizacje, powiadomienia"));
    minuty_cb_ = new QComboBox;
    // Editable, so an interval outside the list can be typed; zapisz_btnClick parses whatever text
    // is there.
    minuty_cb_->setEditable(true);
    minuty_cb_->setMinimumWidth(80);
    auto* interval = new QHBoxLayout;
    interval->addWidget(new QLabel(QStringLiteral("Aktualizuj co")));
    interval->addWidget(minuty_cb_);
    interval->addWidget(new QLabel(QStringLiteral("minut")));
    interval->addStretch();

    powiadomienia_chk_ = new QCheckBox(QStringLiteral("Pokazuj okno powiadomień dla tego kanału"));

    auto* retention = new QGroupBox(QStringLiteral("Usuwanie starych wiadomości"));
    okres_cb_ = new QComboBox;
    // A typed period that is not in the list is handled in zapisz_btnClick.
    okres_cb_->setEditable(true);
    okres_cb_->setMinimumWidth(100);
    auto* retention_row = new QHBoxLayout(retention);
    retention_row->addWidget(new QLabel(QStringLiteral("Usuń starsze niż")));
    retention_row->addWidget(okres_cb_);
    retention_row->addStretch();

    auto* auth = new QGroupBox(QStringLiteral("Gdy serwis wymaga autoryzacji"));
    user_edt_ = new QLineEdit;
    haslo_edt_ = new QLineEdit;
    haslo_edt_->setEchoMode(QLineEdit::Password);
    auto* auth_grid = new QGridLayout(auth);
    auth_grid->addWidget(new QLabel(QStringLiteral("Użytkownik")), 0, 0);
    auth_grid->addWidget(user_edt_, 0, 1);
    auth_grid->addWidget(new QLabel(QStringLiteral("Hasło")), 1, 0);
    auth_grid->addWidget(haslo_edt_, 1, 1);

    auto* layout = new QVBoxLayout(group);
    layout->addLayout(interval);
    layout->addWidget(powiadomienia_chk_);
    layout->addWidget(retention);
    layout->addWidget(auth);
    return group;
}

void ChannelPropertiesDialog::fill_boxes() {
    for (const RetentionChoice& choice : retention_choices())
        okres_cb_->addItem(choice.text, choice.days);
    okres_cb_->setCurrentIndex(kDefaultChoiceIndex);
    for (int minutes : interval_choices())
        minuty_cb_->addItem(QString::number(minutes));
    minuty_cb_->setCurrentIndex(kDefaultChoiceIndex);
}

void ChannelPropertiesDialog::set_row(const TKanalTree& row) {
    row_ = row;
    // Set as edit text, so a stored interval that is not one of the choices is still shown.
    minuty_cb_->setEditText(QString::number(row.kanal_uakt_okres));
    const int period = retention_index_of(row.kanal_del_okres);
    // A stored day count that is not in the list falls back to the default entry.
    okres_cb_->setCurrentIndex(period >= 0 ? period : kDefaultChoiceIndex);
    powiadomienia_chk_->setChecked(row.kanal_powiadomienia != 0);
    link_edt_->setText(row.kanal_channel_link);
    nazwa_edt_->setText(row.kanal_nazwa);
    user_edt_->setText(row.kanal_autoryzacja_user);
    haslo_edt_->setText(row.kanal_autoryzacja_password);
    status_->showMessage(row.kanal_nazwa);
    show_last_download(row.kanal_channel_id);
}

void ChannelPropertiesDialog::show_last_download(int chnl_id) {
    // A chnl_id of 0 skips the database, and a default-constructed outcome goes through the same
    // three branches below.
    const DownloadOutcome outcome =
        chnl_id != 0 ? load_download_outcome(db_, chnl_id) : DownloadOutcome{};
    // A failure is checked first and shown in dark red with its reason text.
    if (outcome.failure.failed()) {
        pobranie_lbl_->setText(QStringLiteral("nieudane: ") + download_outcome_text(outcome));
        pobranie_lbl_->setStyleSheet(QStringLiteral("color: #a60000"));
    } else if (outcome.time.isValid()) {
        // The time of the successful download is shown to the minute.
        pobranie_lbl_->setText(QStringLiteral("udane (") +
                               outcome.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
                               QLatin1Char(')'));
    } else {
        pobranie_lbl_->setText(QStringLiteral("jeszcze nie pobierano"));
    }
}

namespace {

// The day count of the period text; -1 when the text is none of the entries.
int days_of(const QString& text) {
    for (const RetentionChoice& choice : retention_choices()) {
        // Both sides are trimmed, so blanks typed around an entry still match it.
        if (choice.text.trimmed() == text.trimmed())
            return choice.days;
    }
    return -1;
}

} // namespace

void ChannelPropertiesDialog::zapisz_btnClick() {
    bool ok = false;
    const QString minutes_text = minuty_cb_->currentText();
    // Surrounding blanks are ignored, but text such as "15m" is rejected and nothing is saved.
    const int minutes = minutes_text.trimmed().toInt(&ok);
    if (!ok) {
        prompter_.show_message(
            this, QStringLiteral("'%1' nie jest poprawną liczbą całkowitą").arg(minutes_text));
        return;
    }
    // A typed period outside the list keeps the stored retention.
    const int days = days_of(okres_cb_->currentText());
    // -1 (unknown text) leaves the stored retention unchanged.
    if (days > 0)
        row_.kanal_del_okres = days;
    row_.kanal_uakt_okres = minutes;
    row_.kanal_powiadomienia = powiadomienia_chk_->isChecked() ? 1 : 0;
    // The name is stored as typed; only the address and the credentials are trimmed.
    row_.kanal_nazwa = nazwa_edt_->text();
    // Blanks around a pasted address would make every download of it fail.
    row_.kanal_channel_link = link_edt_->text().trimmed();
    row_.kanal_autoryzacja_user = user_edt_->text().trimmed();
    row_.kanal_autoryzacja_password = haslo_edt_->text().trimmed();
    // Only after the database write does the dialog close with accept.
    update_tree_settings(db_, row_);
    accept();
}

} // namespace newsvane
