/*
 * Reads and writes the new-item flag and the keyword hunter's data through QueryModule: it counts
 * and clears item_nowy, finds the tree node of the newest flagged item, and loads or saves the
 * keyword text of a tb_lowca row. The keyword text is split into CR LF lines, which match_keywords
 * counts against a title and a description after folding only a-z to upper case.
 */
#include "storage/keyword_hunter.h"

#include "storage/query_module.h"

#include <QSqlRecord>

namespace newsvane {

namespace {

// Returned by first_new_item_node when there is no new item, or when the newest one's channel has
// no tree row.
constexpr int kNoNode = -100;

// Only a-z change, so a letter such as ł or é keeps its case and matches only in the same case.
QString ascii_upper(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

} // namespace

void clear_new_flags(QueryModule& db) {
    db.exec_sql(QStringLiteral(" UPDATE tb_item set item_nowy=?"), {0});
}

int count_new_items(QueryModule& db, const QString& extra, const QVariantList& values) {
    // The flag value 1 binds the first placeholder, and the caller's values follow for the
    // placeholders in extra.
    QVariantList all{1};
    all += values;
    const QList<QSqlRecord> rows = db.open_query_copy(
        QStringLiteral("SELECT count(*) as liczba FROM tb_item where item_nowy=? ") + extra, all);
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("liczba")).toInt();
}

int first_new_item_node(QueryModule& db) {
    const QList<QSqlRecord> rows = db.open_query_copy(
        QStringLiteral("SELECT tb_kanaltree.kanal_id FROM tb_item left join tb_kanaltree on"
                       " tb_kanaltree.kanal_channel_id=tb_item.item_chanel_id"
                       " where tb_item.item_nowy=? order by tb_item.item_id desc LIMIT 1"),
        {1});
    // The left join gives a null kanal_id when the item's channel has no tree row.
    if (rows.isEmpty() || rows.first().isNull(0))
        return kNoNode;
    return rows.first().value(0).toInt();
}

QString load_keywords(QueryModule& db, int id) {
    const QList<QSqlRecord> rows = db.open_query_copy(
        QStringLiteral("SELECT lowca_slowaklucz FROM tb_lowca where lowca_id=?"), {id});
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

void save_keywords(QueryModule& db, int id, const QString& text) {
    db.exec_sql(QStringLiteral(" UPDATE tb_lowca set lowca_slowaklucz=? WHERE lowca_id = ?"),
                {text, id});
}

QStringList split_keywords(const QString& text) {
    QStringList lines;
    QString rest = text.trimmed();
    const QString separator = QStringLiteral("\r\n");
    // A blank line inside the text is kept as an empty entry, and trailing blanks end the loop
    // because the whole text was trimmed first.
    while (!rest.trimmed().isEmpty()) {
        const int at = rest.indexOf(separator);
        if (at < 0) {
            lines << rest;
            break;
        }
        lines << rest.left(at);
        rest = rest.mid(at + separator.size());
    }
    return lines;
}

QStringList keyword_list(QueryModule& db) {
    return split_keywords(load_keywords(db, 1));
}

int match_keywords(const QStringList& lines, const QString& title, const QString& description) {
    const QString upper_title = ascii_upper(title);
    const QString upper_description = ascii_upper(description);
    int count = 0;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QString upper_line = ascii_upper(line);
        // Each line adds at most 1 for the title and 1 for the description, however often it
        // occurs, so two lines that are both found in both texts give 4.
        count += upper_title.contains(upper_line) ? 1 : 0;
        count += upper_description.contains(upper_line) ? 1 : 0;
    }
    return count;
}

void clear_hunter_flags(QueryModule& db) {
    db.exec_sql(QStringLiteral(" UPDATE tb_item set item_lowca=?"), {0});
}

} // namespace newsvane
