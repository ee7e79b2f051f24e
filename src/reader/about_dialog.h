// AboutDialog (formerly Tdisclaimer_frm)
#pragma once

#include <QDialog>
#include <QLabel>

class QPushButton;

namespace newsvane {

// The web site label of the about box: navy, red while a mouse button is held
// on it; a click opens the address in the default browser.
class SiteLabel : public QLabel {
    Q_OBJECT
  public:
    explicit SiteLabel(const QString& address, QWidget* parent = nullptr);

  signals:
    void clicked(const QString& address);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void paint(const char* colour);
    QString address_;
};

// "O programie": the product line with the program's version, the maker, the
// product web site and the installation id.
class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    AboutDialog(const QString& installation_id, QWidget* parent = nullptr);

    QString product_line() const { return product_->text(); }
    QString installation_id_text() const { return id_->text(); }
    QPushButton* close_button() const { return zamknij_btn_; }

  private:
    QLabel* product_ = nullptr;
    QLabel* id_ = nullptr;
    QPushButton* zamknij_btn_ = nullptr;
};

// "Newsvane   " and the program's four-number version.
QString about_product_line();

} // namespace newsvane
