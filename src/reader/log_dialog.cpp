/*
 * Shows the log in a read-only, unwrapped, fixed-width text box with the log file's path above it.
 * The rotated ".1" file's text comes before the current file's, and the view starts at the end,
 * where the newest lines are.
 */
#include "reader/log_dialog.h"

#include "integration/log.h"
#include "reader/window_font.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace newsvane {

namespace {

// The rotated file's lines first, then the current ones.
QString log_text() {
    QString text;
    // A file that is missing or cannot be opened adds nothing. When both fail, the text stays
    // empty and the placeholder line is shown.
    for (const QString& path : {log_file_path() + QStringLiteral(".1"), log_file_path()}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

LogDialog::LogDialog(QWidget* parent) : QDialog(parent) {
    apply_window_font(this);
    setWindowTitle(QStringLiteral("Dziennik programu"));
    resize(760, 420);
    auto* where = new QLabel(log_file_path());
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_ = new QPlainTextEdit;
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QString text = log_text();
    text_->setPlainText(text.isEmpty() ? QStringLiteral("Dziennik jest pusty.") : text);
    // Runs after the text is set, so the view opens at the bottom rather than at the oldest lines.
    text_->verticalScrollBar()->setValue(text_->verticalScrollBar()->maximum());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(where);
    layout->addWidget(text_);
    layout->addWidget(buttons);
}

} // namespace newsvane
