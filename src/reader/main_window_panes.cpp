// The display pane ("Opis") and the page pane ("Strona") of the main window.
#include "reader/main_window.h"

#include "feeds/text_cleanup.h"
#include "integration/folders.h"
#include "integration/page_view.h"
#include "reader/display_document.h"
#include "reader/display_pane.h"
#include "reader/item_list_model.h"
#include "reader/launcher.h"
#include "reader/tree_view.h"
#include "settings/page_fallbacks.h"
#include "storage/item_store.h"
#include "storage/sql_error.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace newsvane {

namespace {

QString error_page_path() {
    return tmp_installation_file(QStringLiteral("brak_newsow_html1.html"));
}

// Pages come from the web: an item's address from a feed is followed only
// when it is an http or https address.
bool is_web_address(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

// Local documents are drawn by the pane's text browser, whose links follow
// the same rules as those of a web page in the pane's web view; the web view
// is created only for the maker's start page.
void MainWindow::wire_display_pane() {
    const auto context = [this] {
        return DisplayContext{tree_->topLevelItemCount() > 0, selected_node_id()};
    };
    const auto open_outside = [this](const QUrl& target) {
        launcher_->open_page(target.toString(), QStringLiteral("Newsvane"));
    };
    display_pane_->set_link_rule([this, context, open_outside](const QUrl& target) {
        if (!opens_outside(context(), display_pane_->title(), display_pane_->url(), target))
            return false;
        open_outside(target);
        return true;
    });
    display_pane_->set_web_view_setup([context, open_outside](QWebEngineView* view) {
        auto* page = new DisplayPage(context, open_outside, view);
        page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        view->setPage(page);
    });
    watch_start_page(display_pane_, [this] { return selected_node_id() == kTreeStartId; });
}

// The maker's banner page may scroll; the strip is too small for scroll bars.
void MainWindow::wire_banner() {
    banner_->text_view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    banner_->text_view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    banner_->set_link_rule([this](const QUrl& target) {
        launcher_->open_page(target.toString(), QStringLiteral("Newsvane"));
        return true;
    });
    banner_->set_web_view_setup([](QWebEngineView* view) {
        QObject::connect(view, &QWebEngineView::loadFinished, view, [view] {
            view->page()->runJavaScript(QStringLiteral("document.body.style.overflowX='hidden';"
                                                       "document.body.style.overflowY='hidden';"),
                                        QWebEngineScript::ApplicationWorld);
        });
    });
}

QWebEngineView* MainWindow::page_browser() const {
    return state_.page_browser;
}

void MainWindow::show_node_in_display_pane(int node_id) {
    if (node_id == kTreeStartId)
        load_start_page(display_pane_);
    else
        show_display_document(display_pane_);
}

void MainWindow::dsp_sel_item() {
    timer1_.stop();
    if (!items_model_->is_open())
        return;
    if (items_model_->rowCount() == 0) {
        go_to_strona_bledu();
        return;
    }
    const int row = qMax(0, grid_->currentIndex().row());
    const TItem item = items_model_->item(row);
    const bool grid_focused = grid_->hasFocus();
    if (grid_focused) {
        QList<TItem> one;
        try {
            load_channel_items(db_, one, item.item_chanel_id, item.item_id);
        } catch (const SqlError&) {
            one.clear();
        }
        TChannel empty;
        reset_channel(empty);
        zapisz_tmpdsp(empty, one);
        show_display_document(display_pane_);
    }
    QString address;
    if (!item.item_link.isEmpty())
        address = item.item_link;
    else if (!item.item_guid.isEmpty())
        address = item.item_guid;
    address_edit_->setText(address);
    show_row_page(address_edit_->text().trimmed());
    address_edit_->setText(address);
    if (grid_focused && selected_node_id() != kTreeSearchId)
        items_model_->set_read(row, 1);
    grid_->setToolTip(strip_markup(item.item_description));
}

void MainWindow::go_to_strona_bledu() {
    show_row_page(error_page_path());
}

void MainWindow::nawiguj_webbrowser3_tworz(const QString& address) {
    ask_for_page(address, false);
}

void MainWindow::show_row_page(const QString& address) {
    ask_for_page(address, true);
}

// The page pane's web view, and with it the web engine, waits until the
// "Strona" tab is shown; until then the pane only remembers the address.
void MainWindow::ask_for_page(const QString& address, bool new_row) {
    const QUrl url = QUrl::fromUserInput(address);
    if (!address.isEmpty() && !is_web_address(url))
        address_edit_->setText(error_page_path());
    waiting_page_ = address;
    waiting_page_new_row_ = waiting_page_new_row_ || new_row;
    page_waiting_ = true;
    if (page_tab_shown())
        show_waiting_page();
}

bool MainWindow::page_tab_shown() const {
    return tabs_->currentWidget() == page_tab_;
}

void MainWindow::show_waiting_page() {
    if (!page_waiting_)
        return;
    page_waiting_ = false;
    // A row without an address shows an empty pane: no web engine for it.
    if (waiting_page_.isEmpty() && !state_.page_browser)
        return;
    QWebEngineView* view = state_.page_browser ? state_.page_browser.data() : create_page_browser();
    // Another item's pages are not reachable with "Poprzednia": the history
    // is cleared once the row's page has loaded.
    view->stop();
    clear_page_history_ = waiting_page_new_row_;
    waiting_page_new_row_ = false;
    const QUrl url = QUrl::fromUserInput(waiting_page_);
    if (waiting_page_.isEmpty())
        view->setUrl(QUrl(QStringLiteral("about:blank")));
    else if (is_web_address(url))
        view->setUrl(url);
    else
        view->setUrl(QUrl::fromLocalFile(error_page_path()));
}

QWebEngineView* MainWindow::create_page_browser() {
    auto* view = new QWebEngineView(page_container_);
    QWebEngineSettings* settings = view->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    connect(view, &QWebEngineView::loadFinished, this, [this, view](bool ok) {
        if (!clear_page_history_)
            return;
        view->history()->clear();
        clear_page_history_ = !ok;
    });
    page_container_->layout()->addWidget(view);
    state_.page_browser = view;
    return view;
}

} // namespace newsvane
