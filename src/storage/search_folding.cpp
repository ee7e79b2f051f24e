#include "storage/search_folding.h"

#include "integration/log.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace newsvane {

namespace {

// The base letter of a letter with diacritics; other characters as they are.
// Ł and ł have no decomposition, and the collation keeps ł apart from l too.
QChar base_letter(QChar c) {
    if (c.decompositionTag() != QChar::Canonical)
        return c;
    const QString parts = c.decomposition();
    return parts.isEmpty() ? c : parts.at(0);
}

// The folded UTF-8 of every two-byte character (U+0080 to U+07FF, where the
// Latin letters with diacritics lie), made once.
const QList<QByteArray>& two_byte_folds() {
    static const QList<QByteArray> folds = [] {
        QList<QByteArray> list;
        for (char16_t code = 0x80; code < 0x800; ++code)
            list.append(fold_for_search(QString(QChar(code))).toUtf8());
        return list;
    }();
    return folds;
}

// fold_for_search over UTF-8 text, without turning the whole text into UTF-16:
// the column values it runs over are often long and mostly ASCII.
QByteArray fold_utf8(const char* text, int bytes) {
    QByteArray folded;
    folded.reserve(bytes);
    for (int i = 0; i < bytes;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            folded.append(char(lead >= 'A' && lead <= 'Z' ? lead + 32 : lead));
            ++i;
            continue;
        }
        int length = 1;
        while (i + length < bytes && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        if (length == 2 && (lead & 0xE0) == 0xC0) {
            const int code =
                ((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            if (code >= 0x80) {
                folded.append(two_byte_folds().at(code - 0x80));
                i += length;
                continue;
            }
        }
        folded.append(fold_for_search(QString::fromUtf8(text + i, length)).toUtf8());
        i += length;
    }
    return folded;
}

void search_fold(sqlite3_context* context, int, sqlite3_value** arguments) {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const int bytes = sqlite3_value_bytes(arguments[0]);
    const QByteArray folded = fold_utf8(text, bytes);
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

sqlite3* sqlite_handle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

} // namespace

QString fold_for_search(const QString& text) {
    QString folded;
    folded.reserve(text.size());
    for (QChar c : text) {
        // Most characters are ASCII: they only change case.
        if (c.unicode() < 0x80) {
            folded.append(c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + 32) : c);
            continue;
        }
        // A letter may decompose to a base letter that is still upper case.
        folded.append(base_letter(c.toLower()).toLower());
    }
    return folded;
}

bool register_search_folding(const QSqlDatabase& db) {
    sqlite3* handle = sqlite_handle(db);
    if (!handle)
        return false;
    const int result = sqlite3_create_function_v2(handle, kSearchFoldFunction, 1,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                  search_fold, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        qCWarning(lcStorage) << "search folding not registered:" << sqlite3_errstr(result);
    return result == SQLITE_OK;
}

} // namespace newsvane
