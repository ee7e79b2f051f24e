/*
 * Builds the splash widget and its start-up sequence. The constructor lays out the picture and
 * texts, tests the network once, and arms a one-second single-shot timer that showEvent starts.
 * Timer1Timer then runs the catalog refresh, or skips it without a connection, records the outcome
 * with set_catalog_refreshed and emits finished. pokaz_splash waits for that signal in a local
 * event loop, and main_window_report gives the same refresh callbacks a main-window form.
 */
#include "wizard/splash_window.h"

#include "integration/folders.h"
#include "integration/log.h"
#include "integration/reachability.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace newsvane {

namespace {

QLabel* big_label(const QString& text, int point_size, bool bold) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSize(point_size);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #1d3557;"));
    return label;
}

} // namespace

SplashWindow::SplashWindow(QueryModule& db, QWidget* parent,
                           const std::function<bool()>& network_test)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      db_(db) {
    setObjectName(QStringLiteral("Tsplash_frm"));
    setStyleSheet(
        QStringLiteral("#Tsplash_frm { background: #f4f7fb; border: 1px solid #1d3557; }"));
    setAttribute(Qt::WA_StyledBackground, true);
    komunikat_lbl_ = new QLabel;
    komunikat_lbl_->setTextFormat(Qt::PlainText);
    auto* picture = new QLabel;
    // Scaled to a height of 220 pixels, keeping its aspect ratio.
    picture->setPixmap(QPixmap(program_file(QStringLiteral("img/bok.jpg")))
                           .scaledToHeight(220, Qt::SmoothTransformation));
    auto* texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(big_label(QStringLiteral("Najszybszy polski "), 16, false));
    texts->addWidget(big_label(QStringLiteral("agregator wiadomości"), 18, true));
    texts->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(picture);
    body->addSpacing(16);
    body->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(komunikat_lbl_);
    layout->addLayout(body, 1);
    resize(520, 260);
    // Centered on the primary screen's available area; without a screen the position is left as
    // is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    timer1_.setSingleShot(true);
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // The test runs once, before the splash is shown; an injected network_test replaces
    // check_network.
    connected_ = network_test ? network_test() : check_network();
    pokaz_komunikat(QStringLiteral("Witaj"));
}

void SplashWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer1_.start();
}

void SplashWindow::pokaz_komunikat(const QString& text) {
    messages_.append(text);
    komunikat_lbl_->setText(text);
    // repaint and processEvents make the line appear at once, since the refresh runs on this
    // thread and would otherwise hold painting until it ends.
    komunikat_lbl_->repaint();
    QCoreApplication::processEvents();
}

void SplashWindow::Timer1Timer() {
    timer1_.stop();
    if (!connected_) {
        pokaz_komunikat(QStringLiteral("Brak połączenia"));
        // 0 records that no refresh ran; the path below stores 1 even when the refresh threw.
        db_.set_catalog_refreshed(0);
        close();
        emit finished();
        return;
    }
    pokaz_komunikat(QStringLiteral("Uruchamiam program"));
    pokaz_komunikat(QStringLiteral("Sprawdzam czy pojawiły się nowe kanały"));
    CatalogRefreshReport report;
    // The refresh reports each new entry and each insert through these callbacks, which echo them
    // on the splash.
    report.new_entry_found = [this](const TKanalTree&) {
        pokaz_komunikat(QStringLiteral("Pojawiły się nowe kanały"));
    };
    report.inserting = [this](const TKanalTree& entry) {
        pokaz_komunikat(QStringLiteral("Wczytuję: ") + entry.kanal_nazwa);
    };
    // A SqlError is only logged; the splash still closes and emits finished.
    try {
        uaktualnij_kanaly_newsvane(db_, catalog_address(), QLatin1String(kCatalogFile), report);
    } catch (const SqlError& error) {
        qCDebug(lcReader) << "catalog refresh failed:" << error.what();
    }
    pokaz_komunikat(QStringLiteral("Zakończyłem sprawdzanie"));
    close();
    db_.set_catalog_refreshed(1);
    emit finished();
}

void pokaz_splash(QueryModule& db) {
    SplashWindow splash(db);
    QEventLoop loop;
    // Connected before show, because finished is the only thing that ends the loop.
    QObject::connect(&splash, &SplashWindow::finished, &loop, &QEventLoop::quit);
    splash.show();
    loop.exec();
}

// Either pointer may be null; processEvents after each insert keeps the main window repainting
// during the refresh.
CatalogRefreshReport main_window_report(QWidget* new_channels_button, QLabel* status_panel) {
    CatalogRefreshReport report;
    report.new_entry_found = [new_channels_button](const TKanalTree&) {
        if (new_channels_button != nullptr)
            new_channels_button->setVisible(true);
    };
    report.inserting = [status_panel](const TKanalTree& entry) {
        if (status_panel != nullptr)
            status_panel->setText(QStringLiteral("Wczytuję: ") + entry.kanal_nazwa);
        QCoreApplication::processEvents();
    };
    return report;
}

} // namespace newsvane
