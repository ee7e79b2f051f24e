#pragma once

#include <QString>

// Secrets kept at rest (channel, proxy and database passwords) are sealed with
// a random per-user key that lives in the user's config folder, never in the
// installation folder. The sealed form starts with a prefix, so a plain value
// left by an older installation is told apart and still read.
namespace newsvane {

inline constexpr char kProtectedPrefix[] = "nvsec1:";

// The sealed form of `text`; an empty text stays empty. An empty result for a
// non-empty text means the key could not be had.
QString protect(const QString& text);

// The plain text: values without the prefix come back unchanged, sealed
// values that cannot be opened (other key, tampered) give an empty text.
QString unprotect(const QString& stored);

bool is_protected(const QString& stored);

// $XDG_CONFIG_HOME/newsvane/secret.key (or ~/.config/newsvane/secret.key).
QString secret_key_path();

} // namespace newsvane
