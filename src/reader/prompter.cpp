/*
 * Default prompts, built on QMessageBox and QFileDialog. Each is virtual, so a subclass can answer
 * in their place. default_prompter returns a single shared instance that is created on its first
 * call.
 */
#include "reader/prompter.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace newsvane {

void Prompter::show_message(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Newsvane"), text);
}

bool Prompter::ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

int Prompter::run_dialog(QDialog& dialog) {
    return dialog.exec();
}

QString Prompter::ask_open_file(QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString Prompter::ask_save_file(QWidget* parent, const QString& caption, const QString& filter) {
    // The save box suggests "newsvane.opml", while the open box starts with no name.
    return QFileDialog::getSaveFileName(parent, caption, QStringLiteral("newsvane.opml"), filter);
}

Prompter& default_prompter() {
    static Prompter prompter;
    return prompter;
}

} // namespace newsvane
