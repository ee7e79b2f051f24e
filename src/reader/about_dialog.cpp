/*
 * The about box and its clickable site label. AboutDialog stacks the product line, the maker text,
 * an optional SiteLabel and the installation id, with a close button at the bottom. SiteLabel
 * recolours itself on press and release, and its clicked signal is connected to a lambda that
 * opens the address in the system browser.
 */
#include "reader/about_dialog.h"

#include "integration/server_addresses.h"
#include "reader/window_font.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace newsvane {

QString about_product_line() {
    // NEWSVANE_VERSION has to expand to a string literal for QStringLiteral to accept it.
    return QStringLiteral("Newsvane   ") + QStringLiteral(NEWSVANE_VERSION);
}

SiteLabel::SiteLabel(const QString& address, QWidget* parent)
    : QLabel(address, parent), address_(address) {
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setCursor(Qt::PointingHandCursor);
    paint("navy");
}

void SiteLabel::paint(const char* colour) {
    setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
}

void SiteLabel::mousePressEvent(QMouseEvent* event) {
    paint("red");
    QLabel::mousePressEvent(event);
}

void SiteLabel::mouseReleaseEvent(QMouseEvent* event) {
    paint("navy");
    // The signal fires only if the release happens inside the label, so dragging off it cancels
    // the click.
    if (rect().contains(event->position().toPoint()))
        emit clicked(address_);
    QLabel::mouseReleaseEvent(event);
}

AboutDialog::AboutDialog(const QString& installation_id, QWidget* parent) : QDialog(parent) {
    apply_window_font(this);
    setWindowTitle(QStringLiteral("O programie"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumWidth(380);

    auto* group = new QGroupBox(QStringLiteral("Informacje o programie"));
    product_ = new QLabel(about_product_line());
    QFont big = window_font();
    big.setPointSize(12);
    big.setBold(true);
    product_->setFont(big);
    auto* maker =
        new QLabel(QStringLiteral("Czytnik kanałów RSS i Atom, autorzy: zespół Newsvane"));
    auto* group_layout = new QVBoxLayout(group);
    group_layout->addWidget(product_);
    group_layout->addWidget(maker);
    const QString site = server_address(ServerAddress::WebSite);
    // When there is no site address, no site label is added.
    if (!site.isEmpty()) {
        auto* site_label = new SiteLabel(site);
        connect(site_label, &SiteLabel::clicked, this,
                [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });
        group_layout->addWidget(site_label);
    }

    id_ = new QLabel(installation_id);
    // Selectable so the id can be copied out.
    id_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* id_row = new QHBoxLayout;
    id_row->addWidget(new QLabel(QStringLiteral("Numer instalacji:")));
    id_row->addWidget(id_);
    id_row->addStretch();

    zamknij_btn_ = new QPushButton(QStringLiteral("Zamknij"));
    // Makes Enter close the dialog.
    zamknij_btn_->setDefault(true);
    connect(zamknij_btn_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(zamknij_btn_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(id_row);
    layout->addLayout(buttons);
}

} // namespace newsvane
