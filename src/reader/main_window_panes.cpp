// The display pane ("Opis") and the page pane ("Strona") of the main window.
#include "reader/main_window.h"

#include "feeds/text_cleanup.h"
#include "integration/folders.h"
#include "reader/display_document.h"
#include "reader/display_pane.h"
#include "reader/item_list_model.h"
#include "reader/launcher.h"
#include "reader/tree_view.h"
#include "settings/page_fallbacks.h"
#include "storage/item_store.h"
#include "storage/sql_error.h"

#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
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

void MainWindow::wire_display_pane() {
    display_page_ = new DisplayPage(
        [this] {
            return DisplayContext{tree_->topLevelItemCount() > 0, selected_node_id()};
        },
        [this](const QUrl& target) {
            launcher_->open_page(target.toString(), QStringLiteral("Newsvane"));
        },
        display_pane_);
    display_page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    display_page_->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    display_pane_->setPage(display_page_);
    watch_start_page(display_pane_, [this] { return selected_node_id() == kTreeStartId; });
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
    nawiguj_webbrowser3_tworz(address_edit_->text().trimmed());
    address_edit_->setText(address);
    if (grid_focused && selected_node_id() != kTreeSearchId)
        items_model_->set_read(row, 1);
    grid_->setToolTip(strip_markup(item.item_description));
}

void MainWindow::go_to_strona_bledu() {
    nawiguj_webbrowser3_tworz(error_page_path());
}

void MainWindow::nawiguj_webbrowser3_tworz(const QString& address) {
    if (QWebEngineView* old = state_.page_browser) {
        old->stop();
        old->deleteLater();
    }
    auto* view = new QWebEngineView(page_container_);
    QWebEngineSettings* settings = view->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    page_container_->layout()->addWidget(view);
    state_.page_browser = view;

    const QUrl url = QUrl::fromUserInput(address);
    if (address.isEmpty()) {
        view->setUrl(QUrl(QStringLiteral("about:blank")));
    } else if (is_web_address(url)) {
        view->setUrl(url);
    } else {
        view->setUrl(QUrl::fromLocalFile(error_page_path()));
        address_edit_->setText(error_page_path());
    }
}

} // namespace newsvane
