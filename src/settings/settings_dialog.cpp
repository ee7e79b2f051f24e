/*
 * Builds the four-tab settings dialog, fills it from sys.ini and the keyword table, and writes
 * everything back on save. load must run before exec, as run_settings_dialog does. load reads the
 * integer settings first and returns an error text if one is not a number, then fills the text
 * fields and the keyword memo. save_btnClick writes the controls to the ustawienia and proxy
 * sections and applies autostart. It saves the keywords only if they were loaded, then accepts.
 * The interval and reader "Ustaw" buttons act at once, whether or not the dialog is saved.
 */
#include "settings/settings_dialog.h"

#include "integration/choice_tables.h"
#include "integration/desktop_registration.h"
#include "integration/log.h"
#include "integration/secrets.h"
#include "integration/settings_file.h"
#include "storage/keyword_hunter.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"
#include "storage/tree_store.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace newsvane {

namespace {

const QString kUstawienia = QStringLiteral("ustawienia");
const QString kProxy = QStringLiteral("proxy");
// The same id is given to load_keywords and save_keywords, so the memo reads and writes one list.
constexpr int kKeywordsId = 1;

// Shown beside the keyword memo, one entry per line. The empty entries become blank lines when
// joined with newlines.
const char* const kLowcaHelp[] = {
    "Aby uruchomić funkcję Łowca należy  ",
    "wpisać poszukiwane wyrazy lub frazy do ",
    "oddzielnych linii np:",
    "",
    "Linux",
    "giełda",
    "piłka nożna",
    "prognoza pogody",
    "",
    "Program zacznie zbierać wszystkie nowe ",
    "wiadomości zawierające w tytule, bądź ",
    "opisie podane słowa kluczowe.",
};

// Sets the object name and returns the same pointer, so a control can be created, named and stored
// in one expression.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Flags are stored as the text 1 or 0.
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Selects the button of the group whose id is value, or none.
void select_in_group(QButtonGroup* group, int value) {
    // Exclusivity is off while the checks are set, because an exclusive group cannot uncheck its
    // last checked button. A value matching no id, such as 5, therefore leaves the group empty.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(group->id(button) == value);
    group->setExclusive(true);
}

// The id of the selected button of the group; nullopt when none is.
std::optional<int> selected_in_group(const QButtonGroup* group) {
    // checkedId gives -1 when nothing is checked. That maps to nullopt, and save_btnClick then
    // skips the key rather than writing -1.
    const int id = group->checkedId();
    return id < 0 ? std::nullopt : std::optional<int>(id);
}

QString not_a_number(const QString& text) {
    return QStringLiteral("'%1' nie jest poprawną liczbą całkowitą").arg(text);
}

} // namespace

SettingsDialog::SettingsDialog(QueryModule& db, QWidget* parent) : QDialog(parent), db_(db) {
    setWindowTitle(QStringLiteral("Konfiguracja"));
    // The default messenger. set_messenger can replace it, for example to capture the interval
    // message without a box.
    messenger_ = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QStringLiteral("Newsvane"), text);
    };
    auto* layout = new QVBoxLayout(this);
    tabs_ = named(new QTabWidget(this), "tabs");
    tabs_->addTab(build_podstawowe(), QStringLiteral("Podstawowe"));
    tabs_->addTab(build_powiadomienia(), QStringLiteral("Okno powiadomień, aktualizacja"));
    tabs_->addTab(build_polaczenie(), QStringLiteral("Połączenie"));
    tabs_->addTab(build_lowca(), QStringLiteral("Łowca"));
    layout->addWidget(tabs_);
    // Runs after the tabs are added, so the button row sits below them in the same vertical
    // layout.
    build_buttons();
}

QWidget* SettingsDialog::build_podstawowe() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* start = new QGroupBox(QStringLiteral("Uruchamianie programu"), page);
    auto* start_layout = new QVBoxLayout(start);
    uruchom_chk_ =
        named(new QCheckBox(QStringLiteral("Uruchom program przy starcie systemu")), "uruchom_chk");
    start_layout->addWidget(uruchom_chk_);
    auto* reader_row = new QHBoxLayout;
    reader_row->addWidget(
        new QLabel(QStringLiteral("Ustaw Newsvane jako domyślny agregator wiadomości")));
    reader_row->addStretch();
    ustaw_czytnik_btn_ = named(new QPushButton(QStringLiteral("Ustaw")), "ustaw_czytnik_btn");
    connect(ustaw_czytnik_btn_, &QPushButton::clicked, this,
            &SettingsDialog::ustaw_czytnik_btnClick);
    reader_row->addWidget(ustaw_czytnik_btn_);
    start_layout->addLayout(reader_row);
    layout->addWidget(start);

    auto* show = new QGroupBox(QStringLiteral("Pokaż wiadomość"), page);
    auto* show_layout = new QVBoxLayout(show);
    browser_own_rb_ = named(new QRadioButton(QStringLiteral("W przeglądarce programu Newsvane")),
                            "browser_own_rb");
    browser_default_rb_ =
        named(new QRadioButton(QStringLiteral("W dowolnej (domyślnej) przeglądarce")),
              "browser_default_rb");
    // Ids 0 and 1 are the stored uzywajbrowser values. load_flags selects by id, and save_btnClick
    // writes the checked id back.
    browser_group_ = new QButtonGroup(this);
    browser_group_->addButton(browser_own_rb_, 0);
    browser_group_->addButton(browser_default_rb_, 1);
    show_layout->addWidget(browser_own_rb_);
    show_layout->addWidget(browser_default_rb_);
    layout->addWidget(show);

    auto* mail = new QGroupBox(QStringLiteral("Wysyłanie wiadomości e-mail"), page);
    auto* mail_layout = new QFormLayout(mail);
    email_edt_ = named(new QLineEdit, "email_edt");
    mail_layout->addRow(QStringLiteral("Domyślny e-mail:"), email_edt_);
    layout->addWidget(mail);
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::build_powiadomienia() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* rules = new QGroupBox(QStringLiteral("Reguły wyświetlania powiadomień"), page);
    auto* rules_layout = new QVBoxLayout(rules);
    dspnoyes_chk_ =
        named(new QCheckBox(QStringLiteral("Wyświetlaj okno powiadomień")), "dspnoyes_chk");
    ignoruj_chk_ = named(new QCheckBox(QStringLiteral("Wyświetlaj okno powiadomień ignorując "
                                                      "ustawienia we właściwościach kanału")),
                         "ignoruj_chk");
    rules_layout->addWidget(dspnoyes_chk_);
    rules_layout->addWidget(ignoruj_chk_);
    auto* time_row = new QHBoxLayout;
    time_row->addWidget(new QLabel(QStringLiteral("Czas wyświetlania okna powiadomień (sek.)")));
    dsptime_spn_ = named(new QSpinBox, "dsptime_spn");
    // The spin box clamps any stored dsptime outside this range when it is loaded, so an
    // out-of-range value is saved back clamped.
    dsptime_spn_->setRange(0, 99999);
    time_row->addWidget(dsptime_spn_);
    time_row->addStretch();
    rules_layout->addLayout(time_row);
    layout->addWidget(rules);

    auto* style = new QGroupBox(QStringLiteral("Styl wyświetlania okienka powiadomień"), page);
    auto* style_layout = new QVBoxLayout(style);
    style_list_rb_ =
        named(new QRadioButton(QStringLiteral("Okienko gdzie wiersze są linkami do wiadomości")),
              "style_list_rb");
    style_counts_rb_ = named(
        new QRadioButton(QStringLiteral("Okienko gdzie tylko liczby nowych wiadomości w kanałach")),
        "style_counts_rb");
    style_balloon_rb_ =
        named(new QRadioButton(QStringLiteral("Dymek z liczbą nowych wiadomości w kanałach")),
              "style_balloon_rb");
    // Ids 0 to 2 are the stylpopup values. The hidden button keeps id 1 in the group, so a stored
    // 1 selects it out of sight and is written back as 1.
    style_group_ = new QButtonGroup(this);
    style_group_->addButton(style_list_rb_, 0);
    style_group_->addButton(style_counts_rb_, 1);
    style_group_->addButton(style_balloon_rb_, 2);
    style_layout->addWidget(style_list_rb_);
    style_layout->addWidget(style_counts_rb_);
    style_layout->addWidget(style_balloon_rb_);
    style_counts_rb_->hide();
    layout->addWidget(style);

    auto* interval =
        new QGroupBox(QStringLiteral("Ustawianie czasu aktualizacji dla wszystkich kanałów"), page);
    auto* interval_row = new QHBoxLayout(interval);
    interval_row->addWidget(new QLabel(QStringLiteral("Aktualizuj co")));
    interwal_cmb_ = named(new QComboBox, "interwal_cmb");
    // Editable, so a minute count not in interval_choices can be typed. ustaw_interwal_btnClick
    // reads the current text, not the index.
    interwal_cmb_->setEditable(true);
    for (int minutes : interval_choices())
        interwal_cmb_->addItem(QString::number(minutes));
    interval_row->addWidget(interwal_cmb_);
    interval_row->addWidget(new QLabel(QStringLiteral("minut")));
    interval_row->addStretch();
    ustaw_interwal_btn_ = named(new QPushButton(QStringLiteral("Ustaw")), "ustaw_interwal_btn");
    connect(ustaw_interwal_btn_, &QPushButton::clicked, this,
            &SettingsDialog::ustaw_interwal_btnClick);
    interval_row->addWidget(ustaw_interwal_btn_);
    layout->addWidget(interval);
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::build_polaczenie() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    direct_rb_ = named(new QRadioButton(QStringLiteral("Połączenie bezpośrednie")), "direct_rb");
    proxy_rb_ = named(new QRadioButton(QStringLiteral("Przez serwer Proxy")), "proxy_rb");
    // Id 0 is direct and id 1 is proxy, stored as proxyuzyc.
    connection_group_ = new QButtonGroup(this);
    connection_group_->addButton(direct_rb_, 0);
    connection_group_->addButton(proxy_rb_, 1);
    layout->addWidget(direct_rb_);
    layout->addWidget(proxy_rb_);

    auto* params = new QGroupBox(QStringLiteral("Parametry serwera proxy"), page);
    auto* form = new QFormLayout(params);
    proxy_server_edt_ = named(new QLineEdit, "proxy_server_edt");
    proxy_port_edt_ = named(new QLineEdit, "proxy_port_edt");
    form->addRow(QStringLiteral("Adres"), proxy_server_edt_);
    form->addRow(QStringLiteral("Port"), proxy_port_edt_);
    proxy_auth_chk_ = named(new QCheckBox(QStringLiteral("Serwer proxy wymaga autentyfikacji")),
                            "proxy_auth_chk");
    form->addRow(proxy_auth_chk_);
    proxy_user_edt_ = named(new QLineEdit, "proxy_user_edt");
    proxy_password_edt_ = named(new QLineEdit, "proxy_password_edt");
    proxy_password_edt_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Użytkownik"), proxy_user_edt_);
    form->addRow(QStringLiteral("Hasło"), proxy_password_edt_);
    layout->addWidget(params);
    layout->addStretch();
    return page;
}

QWidget* SettingsDialog::build_lowca() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    keywords_mem_ = named(new QPlainTextEdit, "keywords_mem");
    keywords_mem_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(keywords_mem_, 1);
    QStringList help;
    for (const char* line : kLowcaHelp)
        help << QString::fromUtf8(line);
    // Read-only, frameless, unfocusable and with a transparent viewport, so the help reads like a
    // label. Stretch 1 on both widgets splits the tab evenly.
    auto* explanation = named(new QPlainTextEdit(help.join(u'\n')), "lowca_help_mem");
    explanation->setReadOnly(true);
    explanation->setFrameShape(QFrame::NoFrame);
    explanation->viewport()->setAutoFillBackground(false);
    explanation->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(explanation, 1);
    return page;
}

void SettingsDialog::build_buttons() {
    auto* row = new QHBoxLayout;
    row->addStretch();
    zapisz_btn_ = named(new QPushButton(QStringLiteral(" Zapisz [CTRL+ENTER]")), "zapisz_btn");
    anuluj_btn_ = named(new QPushButton(QStringLiteral("Anuluj [ESC]")), "anuluj_btn");
    // With neither button auto-default, Enter in a field neither saves nor cancels; saving takes
    // Ctrl+Enter or a click.
    zapisz_btn_->setAutoDefault(false);
    anuluj_btn_->setAutoDefault(false);
    row->addWidget(zapisz_btn_);
    row->addWidget(anuluj_btn_);
    // layout() is the QVBoxLayout the constructor installed before calling this, which is what
    // makes the cast hold.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    connect(zapisz_btn_, &QPushButton::clicked, this, &SettingsDialog::save_btnClick);
    connect(anuluj_btn_, &QPushButton::clicked, this, &QDialog::reject);
    // Ctrl with both Return and keypad Enter saves.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                &SettingsDialog::save_btnClick);
    // Esc rejects: QDialog's own key handling.
}

std::optional<QString> SettingsDialog::load() {
    QString bad;
    // The integer settings are read first, so a bad number stops load before any other field is
    // filled. The caller then shows the message and never opens the dialog.
    if (!load_flags(&bad))
        return not_a_number(bad);
    email_edt_->setText(read_setting(kUstawienia, QStringLiteral("defemail")));
    proxy_server_edt_->setText(read_setting(kProxy, QStringLiteral("proxyserver")));
    proxy_port_edt_->setText(read_setting(kProxy, QStringLiteral("proxyport")));
    proxy_user_edt_->setText(read_setting(kProxy, QStringLiteral("proxyusername")));
    // save_btnClick writes this value through protect, so the two calls must stay paired.
    proxy_password_edt_->setText(unprotect(read_setting(kProxy, QStringLiteral("proxypassword"))));
    // The box always opens on kDefaultChoiceIndex. The channels' current interval is not read back
    // into it.
    interwal_cmb_->setCurrentIndex(kDefaultChoiceIndex);
    load_keywords_memo();
    return std::nullopt;
}

// The integer settings; false with the offending text when one is no number.
bool SettingsDialog::load_flags(QString* bad_value) {
    // section refers to the namespace-scope constants, which outlive this array.
    struct Key {
        const QString& section;
        const char* name;
        int fallback;
    };
    // Position matters: values[i] is applied by index below, so index 4 is stylpopup and index 6
    // is proxyuzyc. Inserting a key means renumbering those lines.
    const Key keys[] = {
        {kUstawienia, "dsptime", 4},      {kUstawienia, "dspnoyes", 1},
        {kUstawienia, "uruchomstart", 1}, {kUstawienia, "ignorujkanal", 0},
        {kUstawienia, "stylpopup", 0},    {kUstawienia, "uzywajbrowser", 0},
        {kProxy, "proxyuzyc", 0},         {kProxy, "basicauthentication", 0},
    };
    int values[std::size(keys)] = {};
    for (size_t i = 0; i < std::size(keys); ++i) {
        const QString name = QLatin1String(keys[i].name);
        // On nullopt the loop stops and the raw text is read again for the message. For example,
        // dsptime set to abc yields a message quoting abc, and nothing is applied to the controls.
        const std::optional<int> value = read_setting_int(keys[i].section, name, keys[i].fallback);
        if (!value) {
            *bad_value = read_setting(keys[i].section, name);
            return false;
        }
        values[i] = *value;
    }
    dsptime_spn_->setValue(values[0]);
    dspnoyes_chk_->setChecked(values[1] != 0);
    uruchom_chk_->setChecked(values[2] != 0);
    ignoruj_chk_->setChecked(values[3] != 0);
    select_in_group(style_group_, values[4]);
    select_in_group(browser_group_, values[5]);
    select_in_group(connection_group_, values[6]);
    proxy_auth_chk_->setChecked(values[7] != 0);
    return true;
}

// The memo shows one keyword per line; the database keeps them CR LF apart.
void SettingsDialog::load_keywords_memo() {
    try {
        QString text = load_keywords(db_, kKeywordsId);
        // The CR LF separator becomes LF for the memo, and save_keywords_memo reverses it. A list
        // of Linux and giełda is stored as Linux, CR LF, giełda.
        keywords_mem_->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        keywords_loaded_ = true;
    } catch (const SqlError& error) {
        // Saving an empty memo would wipe the list, so it stays read-only.
        qCWarning(lcIntegration) << "keywords not loaded:" << error.what();
        keywords_mem_->setReadOnly(true);
        keywords_loaded_ = false;
    }
}

void SettingsDialog::save_keywords_memo() {
    // After a failed load the memo was left empty, so nothing is written.
    if (!keywords_loaded_)
        return;
    // Trimming drops leading and trailing blank lines before LF becomes CR LF. A memo emptied by
    // the user saves an empty list.
    QString text = keywords_mem_->toPlainText().trimmed();
    save_keywords(db_, kKeywordsId, text.replace(u'\n', QStringLiteral("\r\n")));
}

void SettingsDialog::save_btnClick() {
    // Written as the spin box text, which is the shown integer.
    write_setting(kUstawienia, QStringLiteral("dsptime"), dsptime_spn_->text());
    write_setting(kUstawienia, QStringLiteral("defemail"), email_edt_->text());
    write_setting(kUstawienia, QStringLiteral("dspnoyes"), flag(dspnoyes_chk_->isChecked()));
    write_setting(kUstawienia, QStringLiteral("uruchomstart"), flag(uruchom_chk_->isChecked()));
    write_setting(kUstawienia, QStringLiteral("ignorujkanal"), flag(ignoruj_chk_->isChecked()));
    // Autostart is applied immediately from the checkbox, besides being stored as uruchomstart.
    if (uruchom_chk_->isChecked())
        add_autostart();
    else
        remove_autostart();
    // Group values are written only when a button is checked. A group left empty by an
    // out-of-range stored value keeps the old setting.
    if (const auto style = selected_in_group(style_group_))
        write_setting(kUstawienia, QStringLiteral("stylpopup"), QString::number(*style));
    if (const auto browser = selected_in_group(browser_group_))
        write_setting(kUstawienia, QStringLiteral("uzywajbrowser"), QString::number(*browser));
    write_setting(kProxy, QStringLiteral("proxypassword"), protect(proxy_password_edt_->text()));
    write_setting(kProxy, QStringLiteral("proxyusername"), proxy_user_edt_->text());
    write_setting(kProxy, QStringLiteral("proxyport"), proxy_port_edt_->text());
    write_setting(kProxy, QStringLiteral("proxyserver"), proxy_server_edt_->text());
    if (const auto connection = selected_in_group(connection_group_))
        write_setting(kProxy, QStringLiteral("proxyuzyc"), QString::number(*connection));
    write_setting(kProxy, QStringLiteral("basicauthentication"),
                  flag(proxy_auth_chk_->isChecked()));
    // Keywords are written after all sys.ini values. accept then gives Accepted, which
    // run_settings_dialog returns.
    save_keywords_memo();
    accept();
}

void SettingsDialog::ustaw_interwal_btnClick() {
    // The trimmed text is passed on as typed. channel_intervals_are decides whether the change is
    // reported.
    const QString minutes = interwal_cmb_->currentText().trimmed();
    set_update_period_all(db_, minutes);
    // The store swallows a failing update; only a verified change is reported.
    if (channel_intervals_are(minutes))
        messenger_(this, QStringLiteral("Zmieniono czas aktualizacji dla kanałów"));
}

bool SettingsDialog::channel_intervals_are(const QString& minutes) {
    try {
        // Counts channel rows whose interval is NULL or differs from the text; zero such rows
        // means every channel has it. With no channels at all the count is 0, so the check passes.
        const auto rows = db_.open_query_copy(
            QStringLiteral("SELECT COUNT(*) AS liczba FROM tb_kanaltree WHERE kanal_typ = ? AND "
                           "(kanal_uakt_okres IS NULL OR kanal_uakt_okres <> ?)"),
            {kKindChannel, minutes});
        // An empty result set counts as not verified.
        return !rows.isEmpty() && rows.first().value(0).toInt() == 0;
    } catch (const SqlError& error) {
        qCWarning(lcIntegration) << "channel intervals not checked:" << error.what();
        return false;
    }
}

// Makes the reader the feed: handler and installs the browser extension that
// hands a link to it ("Subskrybuj w Newsvane").
void SettingsDialog::ustaw_czytnik_btnClick() {
    register_feed_protocol();
    register_ie_menu();
}

int run_settings_dialog(QueryModule& db, QWidget* parent) {
    SettingsDialog dialog(db, parent);
    // load runs before exec, so the dialog never appears half filled. On a bad number the error
    // box is shown instead and Rejected is returned.
    if (const std::optional<QString> error = dialog.load()) {
        QMessageBox::critical(parent, QStringLiteral("Newsvane"), *error);
        return QDialog::Rejected;
    }
    return dialog.exec();
}

} // namespace newsvane
