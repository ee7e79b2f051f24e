// SettingsDialog (formerly Tkonfiguracja_frm)
#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace newsvane {

class QueryModule;

// The settings dialog "Konfiguracja": the ustawienia and proxy sections of
// sys.ini, the autostart entry, the keyword hunter's list, the update
// interval of all channels and the feed: handler.
class SettingsDialog : public QDialog {
    Q_OBJECT
  public:
    using Messenger = std::function<void(QWidget* parent, const QString& text)>;

    explicit SettingsDialog(QueryModule& db, QWidget* parent = nullptr);

    // Fills the controls from sys.ini and the database. The message to show
    // when a value that must be a number is not one; then the dialog must not
    // open.
    std::optional<QString> load();

    // Where "Ustaw" reports the changed interval; a message box by default.
    void set_messenger(Messenger messenger) { messenger_ = std::move(messenger); }

    void save_btnClick();
    void ustaw_interwal_btnClick();
    void ustaw_czytnik_btnClick();

    QTabWidget* tabs() const { return tabs_; }

  private:
    QWidget* build_podstawowe();
    QWidget* build_powiadomienia();
    QWidget* build_polaczenie();
    QWidget* build_lowca();
    void build_buttons();
    bool load_flags(QString* bad_value);
    void load_keywords_memo();
    void save_keywords_memo();
    bool channel_intervals_are(const QString& minutes);

    QueryModule& db_;
    Messenger messenger_;
    bool keywords_loaded_ = false;

    QTabWidget* tabs_ = nullptr;
    QCheckBox* uruchom_chk_ = nullptr;
    QPushButton* ustaw_czytnik_btn_ = nullptr;
    QButtonGroup* browser_group_ = nullptr;
    QRadioButton* browser_own_rb_ = nullptr;
    QRadioButton* browser_default_rb_ = nullptr;
    QLineEdit* email_edt_ = nullptr;
    QCheckBox* dspnoyes_chk_ = nullptr;
    QCheckBox* ignoruj_chk_ = nullptr;
    QSpinBox* dsptime_spn_ = nullptr;
    QButtonGroup* style_group_ = nullptr;
    QRadioButton* style_list_rb_ = nullptr;
    QRadioButton* style_counts_rb_ = nullptr; // never shown: stylpopup 1
    QRadioButton* style_balloon_rb_ = nullptr;
    QComboBox* interwal_cmb_ = nullptr;
    QPushButton* ustaw_interwal_btn_ = nullptr;
    QButtonGroup* connection_group_ = nullptr;
    QRadioButton* direct_rb_ = nullptr;
    QRadioButton* proxy_rb_ = nullptr;
    QLineEdit* proxy_server_edt_ = nullptr;
    QLineEdit* proxy_port_edt_ = nullptr;
    QCheckBox* proxy_auth_chk_ = nullptr;
    QLineEdit* proxy_user_edt_ = nullptr;
    QLineEdit* proxy_password_edt_ = nullptr;
    QPlainTextEdit* keywords_mem_ = nullptr;
    QPushButton* zapisz_btn_ = nullptr;
    QPushButton* anuluj_btn_ = nullptr;

    friend class KonfiguracjaProbe;
};

// Opens the dialog modally over parent. Shows the error message instead when
// a setting that must be a number is not one. Accepted after "Zapisz",
// Rejected otherwise.
int run_settings_dialog(QueryModule& db, QWidget* parent = nullptr);

} // namespace newsvane
