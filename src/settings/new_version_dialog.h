// NewVersionDialog (formerly Tnowa_wersja_form)
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

namespace newsvane {

// "Nowa wersja programu": tells the user that a newer version is published
// and offers its installer.
class NewVersionDialog : public QDialog {
    Q_OBJECT
  public:
    using Opener = std::function<void(const QString& address)>;

    NewVersionDialog(const QString& remote_version, const QString& installer,
                     QWidget* parent = nullptr);

    // How "Pobierz" opens the installer; the default browser by default.
    void set_opener(Opener opener) { opener_ = std::move(opener); }

    QString installer() const { return installer_; }
    QPushButton* pobierz_button() const { return pobierz_btn_; }
    QPushButton* nie_teraz_button() const { return nie_teraz_btn_; }

  private:
    void pobierzClick();

    QString installer_;
    Opener opener_;
    QPushButton* pobierz_btn_ = nullptr;
    QPushButton* nie_teraz_btn_ = nullptr;
};

// The program's own version: four numbers separated by points.
QString own_version_text();

} // namespace newsvane
