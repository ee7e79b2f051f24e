/*
 * Tells the user about a newer remote version next to the program's own version and offers a
 * download. The constructor lays out labels made by a local helper and wires the buttons:
 * "Pobierz" goes to pobierzClick and "Nie teraz" to reject. It then centres the dialog on the
 * primary screen and keeps it on top. pobierzClick hands the installer address to the replaceable
 * opener, which is the default browser unless set_opener changed it, and then accepts.
 */
#include "settings/new_version_dialog.h"

#include "integration/page_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace newsvane {

namespace {

// Makes a label with an object name. A point_size of 0 or less keeps the inherited size, and an
// empty colour adds no style sheet. For example, 16 with bold gives the large remote version
// number.
QLabel* label(const QString& text, const QString& name, int point_size, bool bold,
              const QString& color = {}) {
    auto* widget = new QLabel(text);
    widget->setObjectName(name);
    QFont font = widget->font();
    if (point_size > 0)
        font.setPointSize(point_size);
    font.setBold(bold);
    widget->setFont(font);
    if (!color.isEmpty())
        widget->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return widget;
}

} // namespace

QString own_version_text() {
    // Returns the NEWSVANE_VERSION macro's text unchanged.
    return QStringLiteral(NEWSVANE_VERSION);
}

NewVersionDialog::NewVersionDialog(const QString& remote_version, const QString& installer,
                                   QWidget* parent)
    : QDialog(parent), installer_(installer),
      opener_([](const QString& address) { open_in_default_browser(address); }) {
    setWindowTitle(QStringLiteral("Nowa wersja programu"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(10);
    layout->addWidget(label(QStringLiteral("Newsvane - nowa wersja"), QStringLiteral("naglowek"),
                            20, false, QStringLiteral("#808080")));
    layout->addWidget(
        label(QStringLiteral("Twoja wersja programu Newsvane to ") + own_version_text(),
              QStringLiteral("twoja_wersja"), 0, false));
    auto* remote_row = new QHBoxLayout;
    remote_row->addWidget(label(QStringLiteral("dostępna jest nowa wersja o numerze:"),
                                QStringLiteral("dostepna"), 0, false));
    remote_row->addWidget(label(remote_version, QStringLiteral("nowa_wersja"), 16, true));
    remote_row->addStretch();
    layout->addLayout(remote_row);
    layout->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    pobierz_btn_ = new QPushButton(QStringLiteral("Pobierz"));
    nie_teraz_btn_ = new QPushButton(QStringLiteral("Nie teraz"));
    pobierz_btn_->setDefault(true);
    buttons->addWidget(pobierz_btn_);
    buttons->addWidget(nie_teraz_btn_);
    layout->addLayout(buttons);
    connect(pobierz_btn_, &QPushButton::clicked, this, &NewVersionDialog::pobierzClick);
    connect(nie_teraz_btn_, &QPushButton::clicked, this, &QDialog::reject);

    setMinimumWidth(460);
    // adjustSize runs first so rect() has its final size. Subtracting the dialog's own centre from
    // the centre of the available area gives the top-left point that centres it. With no primary
    // screen, the dialog keeps the position Qt gives it.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void NewVersionDialog::pobierzClick() {
    // The opener runs before accept, so an Accepted result means the opener was called. Its
    // outcome is not checked.
    opener_(installer_);
    accept();
}

} // namespace newsvane
