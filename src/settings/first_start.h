#pragma once

// The registration the first start of an installation makes: when the
// installation id is drawn, the reader becomes the feed: handler without
// asking and adds its autostart entry. The reader calls this once before its
// main window reads the installation id.
namespace newsvane {

void install_first_start_registration();

} // namespace newsvane
