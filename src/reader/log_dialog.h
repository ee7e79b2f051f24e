#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace newsvane {

// "Dziennik programu": the background programs' log file, read-only, its
// newest lines at the bottom and in view.
class LogDialog : public QDialog {
    Q_OBJECT
  public:
    explicit LogDialog(QWidget* parent = nullptr);

    QPlainTextEdit* text() const { return text_; }

  private:
    QPlainTextEdit* text_ = nullptr;
};

} // namespace newsvane
