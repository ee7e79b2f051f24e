/*
 * Loads the maker's banner and start page into page views, with local HTML files as fallbacks. A
 * remote address from maker_page is loaded only when it is a valid, non-empty, absolute URL;
 * otherwise the local file is loaded at once. guard attaches one handler per view, marked by a
 * dynamic property. After a finished navigation whose title does not match, that handler loads the
 * local page, unless the view already shows it.
 */
#include "settings/page_fallbacks.h"

#include "integration/folders.h"
#include "integration/log.h"
#include "integration/page_view.h"
#include "integration/server_addresses.h"

namespace newsvane {

namespace {

const char kBannerPath[] = "/reklamarss/banner/reklama.php";
const char kGuardProperty[] = "newsvane_fallback_guard";

QUrl remote(ServerAddress which, const char* path) {
    const QString page = maker_page(which, path);
    // An empty maker page gives an empty URL, which usable rejects. Strict parsing leaves a
    // malformed address invalid rather than repaired.
    return page.isEmpty() ? QUrl() : QUrl(page, QUrl::StrictMode);
}

bool usable(const QUrl& url) {
    return url.isValid() && !url.isEmpty() && !url.isRelative();
}

// After each completed navigation of the view: a page without the expected
// title is replaced by the local page, unless the view already shows the
// local page, so a missing local file ends in an empty pane instead of an
// endless reload.
void guard(PageView* view, const QString& title, const QUrl& local, std::function<bool()> active) {
    // The property marks a view that is already watched, so a repeated call adds no second handler
    // and each navigation causes at most one fallback load.
    if (view->property(kGuardProperty).toBool())
        return;
    view->setProperty(kGuardProperty, true);
    QObject::connect(view, &PageView::loadFinished, view,
                     [view, title, local, active = std::move(active)](bool) {
                         // An empty active callback means the check always applies. The start pane
                         // is checked only while the caller says the start row is shown.
                         if (active && !active())
                             return;
                         if (view->title() == title || view->url() == local)
                             return;
                         qCDebug(lcIntegration) << "fallback to" << local << "from" << view->url();
                         view->load(local);
                     });
}

} // namespace

QUrl banner_address() {
    return remote(ServerAddress::Banner, kBannerPath);
}

QUrl start_page_address() {
    return remote(ServerAddress::StartPage, kStartPagePath);
}

QUrl local_banner_url() {
    return QUrl::fromLocalFile(program_file(QStringLiteral("img/reklama.html")));
}

QUrl local_start_page_url() {
    return QUrl::fromLocalFile(tmp_installation_file(QStringLiteral("start.html")));
}

void laduj_reklamy_uaktualnienia(PageView* banner) {
    const QUrl local = local_banner_url();
    guard(banner, QLatin1String(kBannerTitle), local, {});
    const QUrl address = banner_address();
    // The guard is connected before the first load, so even the first navigation is checked.
    banner->load(usable(address) ? address : local);
}

void load_start_page(PageView* pane) {
    const QUrl address = start_page_address();
    // No guard here; watch_start_page attaches it separately with its own condition.
    pane->load(usable(address) ? address : local_start_page_url());
}

void watch_start_page(PageView* pane, std::function<bool()> showing_start_row) {
    guard(pane, QLatin1String(kStartPageTitle), local_start_page_url(),
          std::move(showing_start_row));
}

} // namespace newsvane
