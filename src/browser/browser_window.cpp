/*
 * Builds the stand-alone browser window: a top panel with the banner, the address box and the tool
 * bar, then the page pane, then a bottom panel with the close button. The constructor builds the
 * layout first, then checks the first argument against the launch token, then applies the
 * remaining arguments, then loads the banner. A wrong or missing token disables the address box,
 * and that enabled state also acts as a flag: typed addresses are followed, and page addresses
 * echoed into the box, only while it is enabled.
 */
#include "browser/browser_window.h"

#include "integration/folders.h"
#include "integration/page_view.h"
#include "integration/server_addresses.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace newsvane {

namespace {

const char kBannerPath[] = "/reklamarss/banner1/reklama.php";
const char kWrongStart[] = "Ta aplikacja może być uruchamiana tylko z programu Newsvane";

void warn_with_box(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QApplication::applicationName(), text);
}

// The fallback banner, a file in the program folder, used when no banner server is set.
QUrl local_banner() {
    return QUrl::fromLocalFile(program_file(QStringLiteral("img/reklama.html")));
}

// The page "Wyszukaj" goes to; a setting, empty by default (then nothing happens).
QUrl search_page() {
    return QUrl(search_page_address(), QUrl::StrictMode);
}

} // namespace

// An empty token never matches, so an empty first argument cannot pass when no token is set.
bool launch_token_matches(const QString& given, const QString& token) {
    return !token.isEmpty() && given.compare(token, Qt::CaseInsensitive) == 0;
}

BrowserWindow::BrowserWindow(const QStringList& arguments, const QString& token, Warn warn) {
    setWindowTitle(QStringLiteral("NewsvaneDsp"));
    build_layout();
    // No arguments at all also counts as a wrong start.
    const bool token_ok = !arguments.isEmpty() && launch_token_matches(arguments.first(), token);
    // The box is disabled before the warning; a warn callback given by the caller replaces the
    // message box.
    if (!token_ok) {
        adres_edt_->setEnabled(false);
        (warn ? warn : warn_with_box)(this, QString::fromUtf8(kWrongStart));
    }
    // Runs even without the token, because the caption and the link address do not depend on it.
    apply_arguments(arguments, token_ok);
    load_banner();
}

void BrowserWindow::build_layout() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Created before the panels are added so that the signal connections below have a view;
    // stretch 1 gives it all spare height.
    page_ = new QWebEngineView(central);
    layout->addWidget(build_top_panel());
    layout->addWidget(page_, 1);
    layout->addWidget(build_bottom_panel());
    setCentralWidget(central);
    statusBar()->showMessage(QString());
    connect(page_, &QWebEngineView::loadStarted, this, [this] { show_load_state(0); });
    connect(page_, &QWebEngineView::loadProgress, this, &BrowserWindow::show_load_state);
    connect(page_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        statusBar()->showMessage(ok ? QStringLiteral("Gotowe")
                                    : QStringLiteral("Nie udało się wczytać strony"));
    });
    // A locked box keeps its text, so navigation never reveals an address in it.
    connect(page_, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
        if (adres_edt_->isEnabled())
            adres_edt_->setText(url.toString());
    });
}

QWidget* BrowserWindow::build_top_panel() {
    auto* top = new QWidget(this);
    top->setAutoFillBackground(true);
    QPalette white = top->palette();
    white.setColor(QPalette::Window, Qt::white);
    top->setPalette(white);
    top->setFixedHeight(124);
    auto* layout = new QVBoxLayout(top);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    // The local banner is drawn without the web engine; a banner page set in
    // sys.ini creates its web view when it is loaded.
    banner_ = new PageView(top);
    banner_->setFixedSize(646, 86);
    banner_->text_view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    banner_->text_view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(banner_, 0, Qt::AlignLeft);
    auto* row = new QHBoxLayout;
    adres_edt_ = new QLineEdit(top);
    connect(adres_edt_, &QLineEdit::returnPressed, this, &BrowserWindow::go_to_typed_address);
    auto* bar = new QToolBar(top);
    bar->setIconSize(QSize(16, 16));
    add_tool_actions(bar);
    row->addWidget(adres_edt_, 1);
    row->addWidget(bar);
    layout->addLayout(row);
    return top;
}

void BrowserWindow::add_tool_actions(QToolBar* bar) {
    // Each tool's tooltip equals its text, which action() searches by; actions_ keeps them in tool
    // bar order.
    auto add = [&](QStyle::StandardPixmap icon, const QString& hint, auto slot) {
        QAction* a = bar->addAction(style()->standardIcon(icon), hint);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, slot);
        actions_ << a;
    };
    add(QStyle::SP_ArrowRight, QStringLiteral("Idź do strony"), [this] { go_to_typed_address(); });
    add(QStyle::SP_ArrowBack, QStringLiteral("Poprzednia"), [this] { page_->back(); });
    add(QStyle::SP_ArrowForward, QStringLiteral("Następna"), [this] { page_->forward(); });
    add(QStyle::SP_BrowserStop, QStringLiteral("Stop"), [this] { page_->stop(); });
    add(QStyle::SP_BrowserReload, QStringLiteral("Odśwież"), [this] { page_->reload(); });
    add(QStyle::SP_FileDialogContentsView, QStringLiteral("Wyszukaj"), [this] {
        const QUrl url = search_page();
        if (url.isValid() && !url.isEmpty())
            page_->load(url);
    });
}

QWidget* BrowserWindow::build_bottom_panel() {
    auto* bottom = new QWidget(this);
    auto* layout = new QHBoxLayout(bottom);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addStretch(1);
    auto* close_btn = new QPushButton(QStringLiteral("Zamknij"), bottom);
    connect(close_btn, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close_btn);
    return bottom;
}

// Returns the first tool whose tooltip equals hint, e.g. "Stop", or nullptr when none does.
QAction* BrowserWindow::action(const QString& hint) const {
    for (QAction* a : actions_)
        if (a->toolTip() == hint)
            return a;
    return nullptr;
}

// Index 0 is the token, 1 the page address, 2 the caption and 4 the link address; index 3 is not
// read here.
void BrowserWindow::apply_arguments(const QStringList& arguments, bool token_ok) {
    // Without the token nothing from the command line is loaded, so that only
    // the reader and the pop-up can make this window open an address.
    if (token_ok && arguments.size() > 1) {
        adres_edt_->setText(arguments.at(1));
        // fromUserInput turns a bare "example.org" into an http address; an address that stays
        // invalid is shown but not loaded.
        const QUrl url = QUrl::fromUserInput(arguments.at(1));
        if (url.isValid())
            page_->load(url);
    }
    if (arguments.size() > 2) {
        setWindowTitle(arguments.at(2));
        QApplication::setApplicationDisplayName(arguments.at(2));
    }
    if (arguments.size() > 4)
        link_address_ = arguments.at(4);
}

void BrowserWindow::load_banner() {
    // An empty server setting gives an empty URL, so the local banner is loaded instead.
    const QString server = server_address(ServerAddress::Banner);
    const QUrl remote(server.isEmpty() ? QString() : server + QLatin1String(kBannerPath));
    banner_->load(remote.isValid() && !remote.isEmpty() ? remote : local_banner());
}

// Typed addresses are ignored while the window was started without the token.
void BrowserWindow::go_to_typed_address() {
    if (!adres_edt_->isEnabled())
        return;
    const QUrl url = QUrl::fromUserInput(adres_edt_->text().trimmed());
    if (url.isValid())
        page_->load(url);
}

// Reports 0 on start and then each loadProgress percentage; loadFinished replaces it with the
// final message.
void BrowserWindow::show_load_state(int progress) {
    statusBar()->showMessage(QStringLiteral("Wczytywanie strony... %1%").arg(progress));
}

} // namespace newsvane
