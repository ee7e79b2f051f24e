/*
 * Builds a fixed-size tool-window question with a white upper frame and a right-aligned button
 * row. The upper frame holds a large bold title and two question lines. The constructor creates
 * every widget once. set_question then only changes the caption and the label texts, so one dialog
 * can be refilled before each exec. line1 and line2 read the labels back.
 */
#include "reader/yes_no_dialog.h"

#include "reader/window_font.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace newsvane {

namespace {

// The window font at 20 points, bold, in a fixed style-sheet colour. The label has no parent until
// the layout adopts it.
QLabel* title_label() {
    auto* label = new QLabel(QStringLiteral("Newsvane"));
    QFont font = window_font();
    font.setPointSize(20);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #1f5f8b;"));
    return label;
}

QLabel* question_label() {
    // Holds a single point until set_question replaces it. The two-argument overload leaves the
    // second line as it was, which is that point on a new dialog.
    auto* label = new QLabel(QStringLiteral("."));
    QFont font = window_font();
    font.setPointSize(10);
    label->setFont(font);
    return label;
}

} // namespace

YesNoDialog::YesNoDialog(QWidget* parent) : QDialog(parent, Qt::Tool) {
    apply_window_font(this);
    setFixedSize(374, 199);

    auto* upper = new QFrame;
    upper->setAutoFillBackground(true);
    upper->setStyleSheet(QStringLiteral("QFrame { background: white; }"));
    auto* upper_layout = new QVBoxLayout(upper);
    upper_layout->setContentsMargins(18, 12, 18, 12);
    upper_layout->addWidget(title_label());
    line1_ = question_label();
    line2_ = question_label();
    upper_layout->addWidget(line1_);
    upper_layout->addWidget(line2_);
    upper_layout->addStretch();

    tak_btn_ = new QPushButton(QStringLiteral("Tak [ENTER]"));
    nie_btn_ = new QPushButton(QStringLiteral("Nie [ESC]"));
    // As the default button it takes Enter. Esc rejects through QDialog's own key handling.
    tak_btn_->setDefault(true);
    tak_btn_->setMinimumWidth(110);
    nie_btn_->setMinimumWidth(110);
    connect(tak_btn_, &QPushButton::clicked, this, &QDialog::accept);
    connect(nie_btn_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 10);
    buttons->addStretch();
    buttons->addWidget(tak_btn_);
    buttons->addWidget(nie_btn_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Stretch 1 gives the white frame all spare height, so the button row stays at the bottom.
    layout->addWidget(upper, 1);
    layout->addLayout(buttons);
}

void YesNoDialog::set_question(const QString& caption, const QString& line1) {
    setWindowTitle(caption);
    line1_->setText(line1);
}

void YesNoDialog::set_question(const QString& caption, const QString& line1, const QString& line2) {
    set_question(caption, line1);
    line2_->setText(line2);
}

QString YesNoDialog::line1() const {
    return line1_->text();
}
QString YesNoDialog::line2() const {
    return line2_->text();
}

} // namespace newsvane
