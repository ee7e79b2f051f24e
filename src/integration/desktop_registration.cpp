/*
 * Writes and reads the files that tie the reader into the desktop: the feed handler entry with its
 * default in mimeapps.list, the autostart entry and the copied browser extension. An Exec word
 * passes through two layers: exec_quoted quotes the program path, then escape_string_value doubles
 * backslashes for the entry's string syntax. expand_exec undoes them in reverse order and fills in
 * field codes. should_ask_default_reader compares the Exec lines read back with the one
 * feed_command builds.
 */
#include "integration/desktop_registration.h"

#include "integration/folders.h"
#include "integration/log.h"
#include "integration/settings_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace newsvane {

namespace {

const char kDesktopGroup[] = "Desktop Entry";
const char kDefaultsGroup[] = "Default Applications";

// An empty or relative value is ignored, and the fallback is a path under the home folder, such as
// ~/.config.
QString xdg_folder(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::home().filePath(fallback);
}

QString applications_folder() {
    return QDir(xdg_data_home()).filePath(QStringLiteral("applications"));
}

QString mimeapps_path() {
    return QDir(xdg_config_home()).filePath(QStringLiteral("mimeapps.list"));
}

QString feed_entry_path() {
    return QDir(applications_folder()).filePath(QLatin1String(kFeedDesktopEntry));
}

// Writes the whole file at once, creating its folder.
bool write_file(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcIntegration) << "cannot write" << path;
        return false;
    }
    file.write(text.toUtf8());
    // QSaveFile writes to a temporary file and moves it into place only on commit, whose result is
    // returned, so the old file stays whole until then.
    return file.commit();
}

// String values of a desktop entry escape the backslash once more.
QString escape_string_value(const QString& text) {
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\"));
    return out;
}

// Undoes \s, \n, \t and \r, and keeps the second character of any other backslash pair, so a
// doubled backslash gives one; a lone backslash at the end is kept as it is.
QString unescape_string_value(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            const QChar next = text[++i];
            switch (next.unicode()) {
            case 's':
                out += u' ';
                break;
            case 'n':
                out += u'\n';
                break;
            case 't':
                out += u'\t';
                break;
            case 'r':
                out += u'\r';
                break;
            default:
                out += next;
                break;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

QString desktop_entry(const QStringList& lines) {
    return QStringLiteral("[%1]\n").arg(QLatin1String(kDesktopGroup)) + lines.join(u'\n') + u'\n';
}

QString feed_entry_text() {
    return desktop_entry({
        QStringLiteral("Type=Application"),
        QStringLiteral("Version=1.0"),
        QStringLiteral("Name=Newsvane"),
        QStringLiteral("GenericName=Czytnik RSS"),
        QStringLiteral("Comment=Kanały RSS i Atom w jednym miejscu"),
        QStringLiteral("Exec=") + feed_command(),
        QStringLiteral("Icon=") + program_file(QStringLiteral("img/icons/logo_aplikacji/logo.ico")),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Categories=Network;News;Feed;"),
        QStringLiteral("MimeType=%1;").arg(QLatin1String(kFeedScheme)),
    });
}

// Exec carries no field code, so the autostarted reader starts without arguments.
QString autostart_entry_text() {
    return desktop_entry({
        QStringLiteral("Type=Application"),
        QStringLiteral("Version=1.0"),
        QStringLiteral("Name=Newsvane"),
        QStringLiteral("Exec=") + escape_string_value(exec_quoted(reader_program())),
        QStringLiteral("Terminal=false"),
        QStringLiteral("X-GNOME-Autostart-enabled=true"),
    });
}

// The desktop entry file of an id ("newsvane.desktop") in the XDG data
// folders, the user's first.
QString find_desktop_entry(const QString& id) {
    // The user's own applications folder is searched first, so a user entry shadows a system entry
    // with the same id.
    QStringList folders{applications_folder()};
    QString data_dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS falls back to the two usual system folders; empty parts of
    // the list are skipped.
    if (data_dirs.isEmpty())
        data_dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : data_dirs.split(u':', Qt::SkipEmptyParts))
        folders << QDir(dir).filePath(QStringLiteral("applications"));
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(id);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

// False when either file cannot be opened, so a missing target always leads to a copy.
bool same_content(const QString& a, const QString& b) {
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    return fa.readAll() == fb.readAll();
}

bool copy_over(const QString& source, const QString& target) {
    if (same_content(source, target))
        return true;
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite an existing file, so the old target is removed first.
    QFile::remove(target);
    if (QFile::copy(source, target))
        return true;
    qCWarning(lcIntegration) << "cannot copy" << source << "to" << target;
    return false;
}

// Splits an Exec line (its string escapes already undone) into words.
QStringList split_exec_words(const QString& exec) {
    // Blanks and tabs outside quotes end a word. A double quote opens a quoted part of the current
    // word, in which a backslash takes the next character as it is. Example: a"b c"d e gives ab cd
    // and e, and "" alone gives one empty word.
    QStringList words;
    QString word;
    bool in_word = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size())
                word += exec[++i];
            else if (c == u'"')
                quoted = false;
            else
                word += c;
        } else if (c == u'"') {
            quoted = in_word = true;
        } else if (c == u' ' || c == u'\t') {
            if (in_word)
                words << word;
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words << word;
    return words;
}

// Replaces the field codes of one word; an empty result drops the word.
QString expand_field_codes(const QString& word, const QString& url, bool* drop) {
    // %% gives %, and a % as the last character stays. A word that is only a code, such as %u, is
    // dropped when url is empty or when the code is not one of uUfF. Inside a longer word a code
    // is replaced by url or by nothing, so x%k gives x.
    QString out;
    *drop = false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (word[i] != u'%' || i + 1 >= word.size()) {
            out += word[i];
            continue;
        }
        const QChar code = word[++i];
        if (code == u'%') {
            out += u'%';
        } else if (QStringLiteral("uUfF").contains(code)) {
            if (url.isEmpty() && word.size() == 2)
                *drop = true;
            out += url;
        } else if (word.size() == 2) {
            *drop = true; // a lone field code we do not supply
        }
    }
    return out;
}

} // namespace

QString xdg_config_home() {
    return xdg_folder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString xdg_data_home() {
    return xdg_folder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString reader_program() {
    return QDir(program_folder()).filePath(QStringLiteral("newsvane"));
}

QString exec_quoted(const QString& program) {
    // Quoted only when needed: the xdg-open of Debian 12 takes the Exec line's
    // first word as it stands, quotes included.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // Example: /opt/my app/newsvane holds a blank and comes back as "/opt/my app/newsvane". A
    // plain path comes back unchanged, except that each % is doubled, since % is not reserved.
    const bool plain =
        std::none_of(program.begin(), program.end(), [](QChar c) { return reserved.contains(c); });
    QString out = plain ? QString() : QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        if (c == u'%')
            out += u'%';
        out += c;
    }
    return plain ? out : out + u'"';
}

QString feed_command() {
    return feed_command_for(reader_program());
}

QString feed_command_for(const QString& program) {
    // Example: /usr/bin/newsvane gives /usr/bin/newsvane %u. A backslash in the path is escaped
    // once by the quoting and doubled again here, ending as four.
    return escape_string_value(exec_quoted(program)) + QStringLiteral(" %u");
}

bool register_feed_protocol() {
    // The desktop entry is written first, so the default named in mimeapps.list points at a file
    // that is already there; only the mimeapps.list write decides the result.
    write_file(feed_entry_path(), feed_entry_text());
    const QString path = mimeapps_path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return write_setting_in(path, QLatin1String(kDefaultsGroup), QLatin1String(kFeedScheme),
                            QLatin1String(kFeedDesktopEntry) + u';');
}

QString desktop_entry_exec(const QString& file) {
    return read_setting_in(file, QLatin1String(kDesktopGroup), QStringLiteral("Exec"));
}

QString registered_feed_command() {
    return desktop_entry_exec(feed_entry_path());
}

QString default_feed_command() {
    const QString ids =
        read_setting_in(mimeapps_path(), QLatin1String(kDefaultsGroup), QLatin1String(kFeedScheme));
    // Ids are tried in the listed order; the first id whose entry file exists wins, even when its
    // Exec line is empty.
    for (const QString& id : ids.split(u';', Qt::SkipEmptyParts)) {
        const QString file = find_desktop_entry(id.trimmed());
        if (!file.isEmpty())
            return desktop_entry_exec(file);
    }
    return {};
}

bool should_ask_default_reader() {
    const QString expected = feed_command();
    // Compares the text as stored, so an entry written by another installation path or by another
    // program counts as different, and the question is asked again.
    return registered_feed_command() != expected || default_feed_command() != expected;
}

QString autostart_path() {
    return QDir(xdg_config_home())
        .filePath(QStringLiteral("autostart/") + QLatin1String(kAutostartEntry));
}

bool autostart_exists() {
    return QFileInfo::exists(autostart_path());
}

bool add_autostart() {
    if (autostart_exists())
        return true;
    return write_file(autostart_path(), autostart_entry_text());
}

bool remove_autostart() {
    const QString path = autostart_path();
    return !QFileInfo::exists(path) || QFile::remove(path);
}

QString browser_extension_folder() {
    return QDir(xdg_data_home()).filePath(QStringLiteral("newsvane/browser-extension"));
}

bool register_ie_menu() {
    const QDir source(program_file(QStringLiteral("browser-extension")));
    if (!source.exists()) {
        qCWarning(lcIntegration) << "no browser extension in" << source.path();
        return false;
    }
    bool all = true;
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target =
            QDir(browser_extension_folder()).filePath(source.relativeFilePath(file));
        // copy_over runs before the && so that every file is tried even after a failure; all only
        // records whether any copy failed.
        all = copy_over(file, target) && all;
    }
    return all;
}

QStringList expand_exec(const QString& exec, const QString& url) {
    QStringList out;
    for (const QString& word : split_exec_words(unescape_string_value(exec))) {
        bool drop = false;
        const QString expanded = expand_field_codes(word, url, &drop);
        if (!drop)
            out << expanded;
    }
    return out;
}

} // namespace newsvane
