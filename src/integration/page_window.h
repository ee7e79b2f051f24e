#pragma once

#include <QString>

// Showing a page for the reader: in the browser program, or in the desktop's
// default browser when the user chose so (ustawienia/uzywajbrowser 1). Part of
// the GUI library newsvane_integration_gui, because opening the default
// browser needs Qt Gui.
namespace newsvane {

// The local start page (as a path or a file: address, in the installation's
// tmp/ or the program folder's) or the maker's start page (the `start`
// server's address followed by the start page's path).
bool is_start_page(const QString& address);

// Opens the address in the desktop's default browser.
bool open_in_default_browser(const QString& address);

// Nothing for the local start page (tmp/start.html) or the maker's start
// page. Otherwise the default browser when uzywajbrowser is 1, else the
// browser program with caption, text and link. True when the browser
// program was started.
bool open_page_window(const QString& address, const QString& caption, const QString& text,
                      const QString& link);

} // namespace newsvane
