#pragma once

#include <QString>
#include <optional>

// sys.ini access. Every call reads the file anew, because another program may
// have written it since. Section and key names are compared without regard to
// case, as the INI format has it.
namespace newsvane {

QString read_setting(const QString& section, const QString& key, const QString& fallback = {});

// The value as a decimal integer; the fallback when the key is missing or
// empty; nullopt when the value is not a number, so the caller decides.
std::optional<int> read_setting_int(const QString& section, const QString& key, int fallback);

// Writes one key, creating the file, section or key when missing and keeping
// every other line as it was. False when the file cannot be written.
bool write_setting(const QString& section, const QString& key, const QString& value);

// The same operations on a named file, for callers and tests that need one.
QString read_setting_in(const QString& file, const QString& section, const QString& key,
                        const QString& fallback = {});
bool write_setting_in(const QString& file, const QString& section, const QString& key,
                      const QString& value);

} // namespace newsvane
