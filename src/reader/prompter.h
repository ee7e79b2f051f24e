#pragma once

#include <QString>

class QDialog;
class QWidget;

// How the reader asks the user and tells the user things: modal message
// boxes and modal dialogs. The window and its dialogs go through one Prompter,
// so a test can answer the questions and read the messages.
namespace newsvane {

class Prompter {
  public:
    virtual ~Prompter() = default;

    // An information box with the program's title and an OK button.
    virtual void show_message(QWidget* parent, const QString& text);
    // A question box with Yes and No; true for Yes.
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);
    // Shows the dialog modally; its result code (QDialog::Accepted or Rejected).
    virtual int run_dialog(QDialog& dialog);
    // A file chosen to open or to save; empty when the user cancelled.
    virtual QString ask_open_file(QWidget* parent, const QString& caption, const QString& filter);
    virtual QString ask_save_file(QWidget* parent, const QString& caption, const QString& filter);
};

// The prompter of the running program (message boxes); never null.
Prompter& default_prompter();

} // namespace newsvane
