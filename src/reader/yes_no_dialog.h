// YesNoDialog (formerly TpytTN_frm)
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace newsvane {

// The yes/no question: a large "Newsvane", two question lines and the buttons
// "Tak [ENTER]" (accept) and "Nie [ESC]" (reject; closing the window too).
class YesNoDialog : public QDialog {
    Q_OBJECT
  public:
    explicit YesNoDialog(QWidget* parent = nullptr);

    void set_question(const QString& caption, const QString& line1);
    void set_question(const QString& caption, const QString& line1, const QString& line2);

    QString line1() const;
    QString line2() const;
    QPushButton* yes_button() const { return tak_btn_; }
    QPushButton* no_button() const { return nie_btn_; }

  private:
    QLabel* line1_ = nullptr;
    QLabel* line2_ = nullptr;
    QPushButton* tak_btn_ = nullptr;
    QPushButton* nie_btn_ = nullptr;
};

} // namespace newsvane
