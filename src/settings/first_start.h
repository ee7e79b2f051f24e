#pragma once

#include <functional>

// The reader's desktop registration at start. Nothing is written before the
// user has answered: the default-reader question alone decides the feed:
// handler, and autostart and the browser extension follow the choices made
// in the settings dialog.
namespace newsvane {

// Asks the user; true for "Tak".
using DefaultReaderQuestion = std::function<bool()>;

// While the reader is not the feed: handler, asks; a yes makes it the
// handler, a no leaves the desktop as it was (the question comes back at the
// next start). A browser extension the user installed from the settings
// dialog is put back in place when its files were deleted or changed.
void ask_default_reader(const DefaultReaderQuestion& ask);

} // namespace newsvane
