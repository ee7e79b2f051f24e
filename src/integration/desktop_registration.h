#pragma once

#include <QString>
#include <QStringList>

// How the reader ties itself into the Linux desktop, all under the user's XDG
// folders:
// - the feed: handler: the desktop entry newsvane.desktop in
//   $XDG_DATA_HOME/applications (MimeType=x-scheme-handler/feed;) and the
//   default for x-scheme-handler/feed in $XDG_CONFIG_HOME/mimeapps.list;
// - the autostart entry Newsvane.desktop in $XDG_CONFIG_HOME/autostart;
// - the browser menu entry "Subskrybuj w Newsvane": a browser extension kept in
//   $XDG_DATA_HOME/newsvane/browser-extension, copied there from the
//   installation's browser-extension folder.
// Files that cannot be written are skipped; the caller never tells the user.
namespace newsvane {

inline constexpr char kFeedDesktopEntry[] = "newsvane.desktop";
inline constexpr char kAutostartEntry[] = "Newsvane.desktop";
inline constexpr char kFeedScheme[] = "x-scheme-handler/feed";

// $XDG_CONFIG_HOME, or ~/.config when unset or not absolute.
QString xdg_config_home();
// $XDG_DATA_HOME, or ~/.local/share when unset or not absolute.
QString xdg_data_home();

// The reader program in the program folder.
QString reader_program();

// A program path as one word of a desktop entry's Exec line: in double quotes
// with the characters that need it escaped when it holds blanks, quotes or
// other reserved characters, as it is otherwise.
QString exec_quoted(const QString& program);

// The Exec line of the feed: handler: the reader (quoted when its path needs
// it) followed by %u, so the address arrives as the first argument from any
// installation path.
QString feed_command();
QString feed_command_for(const QString& program);

// Writes the desktop entry and makes it the user's default for feed:.
// True when the default in mimeapps.list was written.
bool register_feed_protocol();

// The Exec line of our own desktop entry; empty when it cannot be read.
QString registered_feed_command();
// The Exec line of the desktop entry that mimeapps.list names as the default
// for feed: (looked up in the XDG data folders); empty when there is none.
QString default_feed_command();

// The default-reader question at start is asked while either command
// differs from feed_command().
bool should_ask_default_reader();

// The path of the autostart entry.
QString autostart_path();
bool autostart_exists();
// Writes the entry (starting the reader without arguments) unless one exists.
bool add_autostart();
// Removes our entry only; other entries in the folder stay.
bool remove_autostart();

// The folder the browser extension is loaded from.
QString browser_extension_folder();
// Copies the installation's browser-extension files to that folder,
// replacing what differs, so a deleted or damaged copy is back after the
// next start. True when every file is in place.
bool register_ie_menu();

// The Exec line of a desktop entry file; empty when it has none.
QString desktop_entry_exec(const QString& file);
// Splits an Exec line into the program and its arguments, replacing the
// field codes %u, %U, %f and %F by url (dropped when url is empty) and
// removing the others, as a desktop launcher does.
QStringList expand_exec(const QString& exec, const QString& url);

} // namespace newsvane
