/*
 * Drives SettingsDialog against the test database and the sys.ini of a TempHome. The tests check
 * the defaults shown, the keys saved and their order, the protected proxy password, how
 * out-of-range values are handled, the autostart entry, the CRLF conversion of the keyword memo,
 * the keyboard shortcuts and the two "Ustaw" buttons. The open() helper builds a dialog, records
 * its messages in a list instead of showing them, and loads it; a load error fails the test.
 * Controls are found by object name, so each name used here must match the dialog's.
 */
#include "feeds/download.h"
#include "integration/desktop_registration.h"
#include "integration/secrets.h"
#include "integration/settings_file.h"
#include "settings/settings_dialog.h"
#include "settings_fixture.h"
#include "storage/keyword_hunter.h"
#include "storage/tree_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace newsvane::test {
namespace {

class SettingsDialogTest : public SettingsTest {
  protected:
    // A dialog filled from the file, with its messages recorded.
    std::unique_ptr<SettingsDialog> open() {
        auto dialog = std::make_unique<SettingsDialog>(*db);
        // The messenger is replaced so no message box blocks the test; each text lands in messages
        // for later checks.
        dialog->set_messenger([this](QWidget*, const QString& text) { messages << text; });
        // load yields an error text when the file cannot be read into the controls, and nullopt
        // otherwise.
        const std::optional<QString> error = dialog->load();
        EXPECT_FALSE(error.has_value()) << error.value_or(QString()).toStdString();
        return dialog;
    }
    // Finds a control by its object name; when it is missing, the failure names it and the pointer
    // returned is null.
    template <typename W> static W* control(SettingsDialog& dialog, const char* name) {
        W* widget = dialog.findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The key lines of a section of sys.ini, in file order.
    QStringList keys_of(const QString& section) const {
        QStringList keys;
        bool inside = false;
        for (const QString& line :
             QString::fromUtf8(home.read(QStringLiteral("sys.ini"))).split(u'\n')) {
            if (line.startsWith(u'['))
                inside = line == u'[' + section + u']';
            else if (inside && line.contains(u'='))
                keys << line.section(u'=', 0, 0);
        }
        return keys;
    }
    int scalar(const QString& sql) {
        const auto rows = db->open_query_copy(sql);
        // Returns -1 when the query yields no rows, so a failed query cannot pass as a count of
        // zero.
        return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
    }

    QStringList messages;
};

TEST_F(SettingsDialogTest, OpensWithTheDefaultsAndSavesEveryKeyInOrder) {
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Konfiguracja"));
    const QTabWidget* tabs = dialog->tabs();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Podstawowe"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Okno powiadomień, aktualizacja"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Połączenie"));
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("Łowca"));

    EXPECT_TRUE(control<QCheckBox>(*dialog, "dspnoyes_chk")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(*dialog, "uruchom_chk")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*dialog, "ignoruj_chk")->isChecked());
    EXPECT_EQ(control<QSpinBox>(*dialog, "dsptime_spn")->value(), 4);
    EXPECT_TRUE(control<QRadioButton>(*dialog, "style_list_rb")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*dialog, "browser_own_rb")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*dialog, "direct_rb")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*dialog, "proxy_auth_chk")->isChecked());
    EXPECT_EQ(control<QLineEdit>(*dialog, "proxy_password_edt")->echoMode(), QLineEdit::Password);
    const QComboBox* interval = control<QComboBox>(*dialog, "interwal_cmb");
    // Nineteen interval choices, with 8 selected by default.
    EXPECT_EQ(interval->count(), 19);
    EXPECT_EQ(interval->currentText(), QStringLiteral("8"));
    EXPECT_EQ(control<QPushButton>(*dialog, "zapisz_btn")->text(),
              QStringLiteral(" Zapisz [CTRL+ENTER]"));
    EXPECT_EQ(control<QPushButton>(*dialog, "anuluj_btn")->text(), QStringLiteral("Anuluj [ESC]"));

    // Saving with no edits still writes every key, in the dialog's own order, which the next
    // checks compare.
    QTest::mouseClick(control<QPushButton>(*dialog, "zapisz_btn"), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(keys_of(QStringLiteral("ustawienia")),
              (QStringList{"dsptime", "defemail", "dspnoyes", "uruchomstart", "ignorujkanal",
                           "stylpopup", "uzywajbrowser"}));
    EXPECT_EQ(keys_of(QStringLiteral("proxy")),
              (QStringList{"proxypassword", "proxyusername", "proxyport", "proxyserver",
                           "proxyuzyc", "basicauthentication"}));
    const QList<std::pair<const char*, const char*>> expected = {
        {"dsptime", "4"},      {"defemail", ""},   {"dspnoyes", "1"},     {"uruchomstart", "1"},
        {"ignorujkanal", "0"}, {"stylpopup", "0"}, {"uzywajbrowser", "0"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(read_setting(QStringLiteral("ustawienia"), QLatin1String(key), "?"),
                  QLatin1String(value))
            << key;
    EXPECT_EQ(read_setting(QStringLiteral("proxy"), QStringLiteral("proxyuzyc")),
              QStringLiteral("0"));
    // uruchomstart defaults to 1, so the first save creates the autostart entry.
    EXPECT_TRUE(autostart_exists());
}

TEST_F(SettingsDialogTest, EditedValuesReachTheFileAndThePasswordIsProtected) {
    auto dialog = open();
    control<QSpinBox>(*dialog, "dsptime_spn")->setValue(12);
    control<QLineEdit>(*dialog, "email_edt")->setText(QStringLiteral("jan@example.org"));
    control<QCheckBox>(*dialog, "ignoruj_chk")->setChecked(true);
    control<QRadioButton>(*dialog, "style_balloon_rb")->setChecked(true);
    control<QRadioButton>(*dialog, "browser_default_rb")->setChecked(true);
    control<QRadioButton>(*dialog, "proxy_rb")->setChecked(true);
    control<QLineEdit>(*dialog, "proxy_server_edt")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>(*dialog, "proxy_port_edt")->setText(QStringLiteral("48889"));
    control<QCheckBox>(*dialog, "proxy_auth_chk")->setChecked(true);
    control<QLineEdit>(*dialog, "proxy_user_edt")->setText(QStringLiteral("proxyuser"));
    control<QLineEdit>(*dialog, "proxy_password_edt")->setText(QStringLiteral("tajne hasło"));
    // save_btnClick is called directly, the same path as the button.
    dialog->save_btnClick();

    const QString u = QStringLiteral("ustawienia");
    EXPECT_EQ(read_setting(u, QStringLiteral("dsptime")), QStringLiteral("12"));
    EXPECT_EQ(read_setting(u, QStringLiteral("defemail")), QStringLiteral("jan@example.org"));
    EXPECT_EQ(read_setting(u, QStringLiteral("ignorujkanal")), QStringLiteral("1"));
    // The balloon radio writes 2; the list radio wrote 0 in the defaults test.
    EXPECT_EQ(read_setting(u, QStringLiteral("stylpopup")), QStringLiteral("2"));
    EXPECT_EQ(read_setting(u, QStringLiteral("uzywajbrowser")), QStringLiteral("1"));
    const QString stored = read_setting(QStringLiteral("proxy"), QStringLiteral("proxypassword"));
    // The file holds only the protected form; read_proxy_settings gives back the plain password.
    EXPECT_TRUE(is_protected(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("tajne")));

    const std::optional<TProxy> proxy = read_proxy_settings();
    ASSERT_TRUE(proxy.has_value());
    EXPECT_EQ(proxy->proxyuzyc, 1);
    EXPECT_EQ(proxy->proxyserver, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(proxy->proxyport, QStringLiteral("48889"));
    EXPECT_EQ(proxy->basicauthentication, QStringLiteral("1"));
    EXPECT_EQ(proxy->proxyusername, QStringLiteral("proxyuser"));
    EXPECT_EQ(proxy->proxypassword, QStringLiteral("tajne hasło"));

    // Opened again, the dialog shows what was saved, the password in plain.
    auto again = open();
    EXPECT_EQ(control<QLineEdit>(*again, "proxy_password_edt")->text(),
              QStringLiteral("tajne hasło"));
    EXPECT_TRUE(control<QRadioButton>(*again, "style_balloon_rb")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(*again, "proxy_rb")->isChecked());
    EXPECT_EQ(control<QSpinBox>(*again, "dsptime_spn")->value(), 12);
}

// The third style has a radio that is never shown: 1 in the file selects no
// visible radio and is written back as 1; a value outside 0..2 selects none
// and is not written at all.
TEST_F(SettingsDialogTest, HiddenStyleIsKeptAndUnknownValuesAreNotWritten) {
    // "1" is the hidden third style and "7" is outside 0..2; proxyuzyc 5 is likewise outside the
    // known values, so neither connection radio is checked and the 5 is kept.
    for (const char* value : {"1", "7"}) {
        SCOPED_TRACE(::testing::Message() << "stylpopup=" << value);
        write_setting(QStringLiteral("ustawienia"), QStringLiteral("stylpopup"),
                      QLatin1String(value));
        write_setting(QStringLiteral("proxy"), QStringLiteral("proxyuzyc"), QStringLiteral("5"));
        auto dialog = open();
        // The dialog is shown so that isVisible can report the hidden radio truthfully.
        dialog->show();
        EXPECT_FALSE(control<QRadioButton>(*dialog, "style_list_rb")->isChecked());
        EXPECT_FALSE(control<QRadioButton>(*dialog, "style_balloon_rb")->isChecked());
        EXPECT_FALSE(control<QRadioButton>(*dialog, "style_counts_rb")->isVisible());
        EXPECT_FALSE(control<QRadioButton>(*dialog, "direct_rb")->isChecked());
        EXPECT_FALSE(control<QRadioButton>(*dialog, "proxy_rb")->isChecked());
        dialog->save_btnClick();
        EXPECT_EQ(read_setting(QStringLiteral("ustawienia"), QStringLiteral("stylpopup")),
                  QLatin1String(value));
        EXPECT_EQ(read_setting(QStringLiteral("proxy"), QStringLiteral("proxyuzyc")),
                  QStringLiteral("5"));
    }
}

TEST_F(SettingsDialogTest, ANonNumberKeepsTheDialogFromOpening) {
    // A non-number in a numeric key makes load return Qt's conversion message, so the dialog is
    // not opened.
    write_setting(QStringLiteral("ustawienia"), QStringLiteral("dspnoyes"), QStringLiteral("tak"));
    SettingsDialog dialog(*db);
    EXPECT_EQ(dialog.load().value_or(QString()),
              QStringLiteral("'tak' nie jest poprawną liczbą całkowitą"));
}

TEST_F(SettingsDialogTest, AutostartFollowsTheCheckBox) {
    // The entry of another program in the autostart folder must survive both switching autostart
    // off and on.
    home.write(QStringLiteral(".config/autostart/Inny.desktop"), "[Desktop Entry]\nExec=inny\n");
    auto dialog = open();
    control<QCheckBox>(*dialog, "uruchom_chk")->setChecked(false);
    dialog->save_btnClick();
    EXPECT_FALSE(autostart_exists());
    EXPECT_EQ(read_setting(QStringLiteral("ustawienia"), QStringLiteral("uruchomstart")),
              QStringLiteral("0"));

    auto again = open();
    EXPECT_FALSE(control<QCheckBox>(*again, "uruchom_chk")->isChecked());
    control<QCheckBox>(*again, "uruchom_chk")->setChecked(true);
    again->save_btnClick();
    EXPECT_TRUE(autostart_exists());
    EXPECT_FALSE(home.read(QStringLiteral(".config/autostart/Inny.desktop")).isEmpty());
}

TEST_F(SettingsDialogTest, KeywordMemoRoundTripsWithCrLfLines) {
    // Keywords are stored with CRLF lines; the memo shows plain LF lines.
    save_keywords(*db, 1, QStringLiteral("Linux\r\npiłka nożna"));
    auto dialog = open();
    auto* memo = control<QPlainTextEdit>(*dialog, "keywords_mem");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Linux\npiłka nożna"));
    // Leading spaces and empty trailing lines are dropped on save, and the remaining lines are
    // joined again with CRLF.
    memo->setPlainText(QStringLiteral("  Linux\ngiełda\nprognoza pogody\n\n"));
    dialog->save_btnClick();
    EXPECT_EQ(load_keywords(*db, 1), QStringLiteral("Linux\r\ngiełda\r\nprognoza pogody"));
    EXPECT_EQ(keyword_list(*db),
              (QStringList{"Linux", QStringLiteral("giełda"), "prognoza pogody"}));

    const QString help = control<QPlainTextEdit>(*dialog, "lowca_help_mem")->toPlainText();
    // The help text keeps the two spaces before its first line break.
    EXPECT_TRUE(help.startsWith(QStringLiteral("Aby uruchomić funkcję Łowca należy  \n")));
    EXPECT_TRUE(help.endsWith(QStringLiteral("opisie podane słowa kluczowe.")));
}

TEST_F(SettingsDialogTest, ShortcutsSaveAndCancel) {
    {
        auto dialog = open();
        dialog->show();
        control<QLineEdit>(*dialog, "email_edt")->setText(QStringLiteral("esc@example.org"));
        // Escape rejects the dialog, and the edited address is not saved.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_FALSE(home.read(QStringLiteral("sys.ini")).contains("esc@example.org"));
    }
    auto dialog = open();
    dialog->show();
    // Ctrl+Enter reaches the dialog only once its window is active.
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* email = control<QLineEdit>(*dialog, "email_edt");
    email->setFocus();
    email->setText(QStringLiteral("enter@example.org"));
    // Ctrl+Return pressed inside a line edit still saves and accepts the dialog.
    QTest::keyClick(email, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(read_setting(QStringLiteral("ustawienia"), QStringLiteral("defemail")),
              QStringLiteral("enter@example.org"));
}

TEST_F(SettingsDialogTest, UstawSetsTheIntervalOfEveryChannelRow) {
    // Three channel rows, all with period 60: one under a different parent (31) and one hidden, so
    // the update must ignore both parent and hidden flag.
    for (int i = 0; i < 3; ++i) {
        TKanalTree row;
        row.kanal_id = 6000 + i;
        row.kanal_nazwa = QStringLiteral("kanał %1").arg(i);
        row.kanal_typ = kKindChannel;
        row.kanal_parent = i == 2 ? 31 : 1;
        row.kanal_ukryty = i == 1 ? 1 : 0;
        row.kanal_uakt_okres = 60;
        insert_tree_row(*db, row);
    }
    // Counts every channel row, old and new, so the update below must reach them all.
    const int channels =
        scalar(QStringLiteral("SELECT COUNT(*) AS liczba FROM tb_kanaltree WHERE kanal_typ = 3"));
    auto dialog = open();
    auto* combo = control<QComboBox>(*dialog, "interwal_cmb");
    combo->setCurrentIndex(combo->findText(QStringLiteral("45")));
    QTest::mouseClick(control<QPushButton>(*dialog, "ustaw_interwal_btn"), Qt::LeftButton);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) AS liczba FROM tb_kanaltree WHERE "
                                    "kanal_typ = 3 AND kanal_uakt_okres = 45")),
              channels);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Zmieniono czas aktualizacji dla kanałów")});
    // The hidden row 6001 was updated as well.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT kanal_uakt_okres FROM tb_kanaltree WHERE kanal_id = 6001")),
        45);

    // A failing update shows nothing.
    messages.clear();
    // Dropping the table makes the next update fail; then no message may appear.
    db->exec_sql(QStringLiteral("DROP TABLE tb_kanaltree"));
    // The interval is typed with spaces around it rather than chosen from the list.
    combo->setEditText(QStringLiteral(" 30 "));
    QTest::mouseClick(control<QPushButton>(*dialog, "ustaw_interwal_btn"), Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsDialogTest, UstawRegistersTheFeedHandlerAndTheBrowserExtension) {
    // Before the click the default-reader question is still due; registering the handler removes
    // it and writes the browser extension, with no message.
    EXPECT_TRUE(should_ask_default_reader());
    EXPECT_FALSE(QDir(browser_extension_folder()).exists());
    auto dialog = open();
    QTest::mouseClick(control<QPushButton>(*dialog, "ustaw_czytnik_btn"), Qt::LeftButton);
    EXPECT_FALSE(should_ask_default_reader());
    EXPECT_TRUE(
        QFile::exists(QDir(browser_extension_folder()).filePath(QStringLiteral("manifest.json"))));
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
} // namespace newsvane::test
