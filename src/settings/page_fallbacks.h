#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace newsvane {
class PageView;
}

// The maker's banner and start pages, each with a local fallback recognised
// by the document title the maker's page carries ("reklamarss" for the
// banner, "opisvane" for the start page). With no server set (`serwer`
// settings `baner`, `start`) only the local pages are shown, drawn without a
// web engine; the start page lies at kStartPagePath of the `start` server.
namespace newsvane {

inline constexpr char kBannerTitle[] = "reklamarss";
inline constexpr char kStartPageTitle[] = "opisvane";

// The maker's pages; empty when no server is set.
QUrl banner_address();
QUrl start_page_address();

// img/reklama.html of the installation.
QUrl local_banner_url();
// tmp/start.html: the installation's tmp folder's copy, or the program
// folder's when the installation folder lies elsewhere.
QUrl local_start_page_url();

// Loads the banner into the view: the maker's page, the local one when there
// is none or its address is unusable. Every completed navigation whose title
// is not "reklamarss" loads the local banner, once: a local page that fails
// the check too (a missing file) is left as it is.
void laduj_reklamy_uaktualnienia(PageView* banner);

// Loads the start page into the item pane, the local one when no server is set.
void load_start_page(PageView* pane);

// While showing_start_row() holds, a completed navigation of the pane whose
// title is not "opisvane" loads the local start page, once, as above.
void watch_start_page(PageView* pane, std::function<bool()> showing_start_row);

} // namespace newsvane
