#include "integration/settings_file.h"

#include "integration/folders.h"
#include "integration/log.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace newsvane {

namespace {

constexpr qint64 kMaxSettingsFileSize = 1024 * 1024;

struct IniLines {
    QStringList lines;
    QString eol = QStringLiteral("\n");
    bool usable = true; // false: the file exists but is no settings file to read or replace
};

void log_once(const QString& file, const char* reason) {
    static std::mutex mutex;
    static QSet<QString> logged;
    std::lock_guard lock(mutex);
    if (logged.contains(file))
        return;
    logged.insert(file);
    qCWarning(lcIntegration) << file << reason << "- the defaults are used";
}

// The file's bytes when it is a regular file of sane size. A FIFO would block
// the reading for ever, a link to /dev/zero would never end: such a file, or
// one too large, is not read.
std::optional<QByteArray> read_settings_bytes(const QString& file) {
    const int fd =
        open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
    struct stat info {};
    const char* refusal = nullptr;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        refusal = "is not a regular file";
    else if (info.st_size > kMaxSettingsFileSize)
        refusal = "is larger than 1 MiB";
    if (refusal != nullptr) {
        close(fd);
        log_once(file, refusal);
        return std::nullopt;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(fd);
        return QByteArray();
    }
    return f.read(kMaxSettingsFileSize);
}

IniLines load(const QString& file) {
    IniLines ini;
    const std::optional<QByteArray> bytes = read_settings_bytes(file);
    if (!bytes) {
        ini.usable = false;
        return ini;
    }
    const QString text = QString::fromUtf8(*bytes);
    if (text.contains(QStringLiteral("\r\n")))
        ini.eol = QStringLiteral("\r\n");
    // Lines end at every line feed, whatever the file's own line end; a
    // carriage return before it, or at the very end, belongs to no value.
    // Splitting at the file's line end alone left a line feed inside a line
    // once a key was added to a file that ends in a bare carriage return.
    ini.lines = text.split(u'\n');
    for (QString& line : ini.lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!ini.lines.isEmpty() && ini.lines.last().isEmpty())
        ini.lines.removeLast();
    return ini;
}

// The section name of a "[name]" line, or a null string for other lines.
QString section_of(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return {};
    return t.mid(1, t.size() - 2).trimmed();
}

bool is_key_line(const QString& line, const QString& key, QString* value = nullptr) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    const QString t = line.trimmed();
    if (t.startsWith(u';') || t.startsWith(u'#'))
        return false;
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

bool same_name(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the key's line inside the section, -1 if absent. `section_end`
// receives the index after the section's last key line (-1: no section).
qsizetype find_key(const QStringList& lines, const QString& section, const QString& key,
                   qsizetype* section_end = nullptr, QString* value = nullptr) {
    bool inside = false;
    qsizetype end = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = section_of(lines[i]);
        if (!name.isNull()) {
            inside = same_name(name, section);
            if (inside)
                end = i + 1;
            continue;
        }
        if (!inside)
            continue;
        if (is_key_line(lines[i], key, value))
            return i;
        if (!lines[i].trimmed().isEmpty())
            end = i + 1;
    }
    if (section_end)
        *section_end = end;
    return -1;
}

bool save(const QString& file, const IniLines& ini) {
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write((ini.lines.join(ini.eol) + ini.eol).toUtf8());
    return out.commit();
}

} // namespace

QString read_setting_in(const QString& file, const QString& section, const QString& key,
                        const QString& fallback) {
    QString value;
    if (find_key(load(file).lines, section, key, nullptr, &value) < 0)
        return fallback;
    return value;
}

bool write_setting_in(const QString& file, const QString& section, const QString& key,
                      const QString& value) {
    IniLines ini = load(file);
    if (!ini.usable)
        return false;
    qsizetype section_end = -1;
    const qsizetype at = find_key(ini.lines, section, key, &section_end);
    const QString line = key + u'=' + value;
    if (at >= 0) {
        ini.lines[at] = line;
    } else if (section_end >= 0) {
        ini.lines.insert(section_end, line);
    } else {
        ini.lines << QStringLiteral("[%1]").arg(section) << line;
    }
    return save(file, ini);
}

QString read_setting(const QString& section, const QString& key, const QString& fallback) {
    return read_setting_in(sys_ini_path(), section, key, fallback);
}

std::optional<int> read_setting_int(const QString& section, const QString& key, int fallback) {
    const QString text = read_setting(section, key);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool write_setting(const QString& section, const QString& key, const QString& value) {
    return write_setting_in(sys_ini_path(), section, key, value);
}

} // namespace newsvane
