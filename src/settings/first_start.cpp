/*
 * At start, re-registers the menu when the extension folder exists, and registers the feed handler
 * only after a yes.
 */
#include "settings/first_start.h"

#include "integration/desktop_registration.h"

#include <QDir>

namespace newsvane {

void ask_default_reader(const DefaultReaderQuestion& ask) {
    if (QDir(browser_extension_folder()).exists())
        register_ie_menu();
    if (should_ask_default_reader() && ask())
        register_feed_protocol();
}

} // namespace newsvane
