/*
 * Strips tags and decodes character references in feed texts, and prepares a freshly read item for
 * storage. strip_markup replaces each tag, comment, CDATA marker or script/style block with a
 * space, then decodes references, then collapses whitespace. Both passes go through
 * replace_matches, which copies the text between matches and puts the replacement in place of each
 * match. prepare_new_item chains quote neutralising, the date rules, markup cleanup, trimming and
 * length cuts, and computes item_uid last.
 */
#include "feeds/text_cleanup.h"

#include <QRegularExpression>

#include <libxml/HTMLparser.h>

namespace {

// A tag, a comment, a CDATA marker, or a script or style element with its content.
const QRegularExpression& markup_pattern() {
    // An unclosed comment or script/style block matches up to the end of the text, so everything
    // after its start is removed.
    static const QRegularExpression pattern(
        QStringLiteral(R"(<!--.*?(?:-->|$)|<!\[CDATA\[|\]\]>|)"
                       R"(<(script|style)\b[^>]*>.*?(?:</\1\s*>|$)|)"
                       R"(</?[A-Za-z][^>]*>|<[!?][^>]*>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const QRegularExpression& entity_pattern() {
    // A reference needs its semicolon: decimal up to seven digits, hex up to six, or a name of 2
    // to 32 characters starting with a letter.
    static const QRegularExpression pattern(QStringLiteral(
        R"(&(?:#([0-9]{1,7})|#[xX]([0-9A-Fa-f]{1,6})|([A-Za-z][A-Za-z0-9]{1,31}));)"));
    return pattern;
}

// The character a reference stands for; the reference itself when it names nothing known.
QString decode_entity(const QRegularExpressionMatch& match) {
    char32_t code = 0;
    if (match.hasCaptured(1)) {
        code = match.captured(1).toUInt();
    } else if (match.hasCaptured(2)) {
        code = match.captured(2).toUInt(nullptr, 16);
    } else {
        const QByteArray name = match.captured(3).toLatin1();
        if (name == "apos")
            return QStringLiteral("'");
        const htmlEntityDesc* entity =
            htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.constData()));
        if (entity == nullptr)
            return match.captured(0);
        code = entity->value;
    }
    // Zero, values above U+10FFFF and surrogate halves are left as written; for example "&#xD800;"
    // stays unchanged.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return match.captured(0);
    return QString::fromUcs4(&code, 1);
}

QString replace_matches(const QString& text, const QRegularExpression& pattern,
                        QString (*replacement)(const QRegularExpressionMatch&)) {
    QString result;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += replacement(match);
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

QString one_space(const QRegularExpressionMatch&) {
    return QStringLiteral(" ");
}

} // namespace

int has_markup(const QString& text) {
    const bool tag = markup_pattern().match(text).hasMatch();
    const bool entity = entity_pattern().match(text).hasMatch();
    // Counts kinds, not matches: 0 for neither, 1 for tags or references, 2 for both.
    return (tag ? 1 : 0) + (entity ? 1 : 0);
}

QString strip_markup(const QString& text) {
    if (has_markup(text) == 0)
        return text;
    // Tags go first, so that escaped markup (&lt;b&gt;) comes out as text, not as a tag.
    const QString untagged = replace_matches(text, markup_pattern(), one_space);
    // Each removed tag leaves a space, and simplified() then collapses the runs, so "a<br>b"
    // becomes "a b".
    return replace_matches(untagged, entity_pattern(), decode_entity).simplified();
}

QString neutralise_quotes(const QString& text) {
    // Blank text is returned unchanged; otherwise each single or double quote becomes a space.
    if (text.trimmed().isEmpty())
        return text;
    QString result = text;
    result.replace(u'\'', u' ').replace(u'"', u' ');
    return result;
}

QString cut_text(const QString& text, int n) {
    return n < text.size() ? text.left(n) : text;
}

namespace {

constexpr int short_text_length = 50;

void clean_markup(QString& text) {
    if (has_markup(text) > 0)
        text = strip_markup(text);
}

// The first n characters, counted as whole code points as a database counts them.
void cut_code_points(QString& text, int n) {
    qsizetype units = 0;
    for (int kept = 0; kept < n && units < text.size(); ++kept)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    text.truncate(units);
}

} // namespace

void prepare_new_item(TItem& item, const QDateTime& now, int limit) {
    item.item_title = neutralise_quotes(item.item_title);
    // Dates are handled before any cut, so store_date_rules sees the full item_pubdate.
    store_date_rules(item, now);
    clean_markup(item.item_description);
    clean_markup(item.item_title);
    item.item_title = item.item_title.trimmed();
    item.item_description = item.item_description.trimmed();
    item.item_author = cut_text(item.item_author, short_text_length);
    item.item_category = cut_text(item.item_category, short_text_length);
    item.item_category_domain = cut_text(item.item_category_domain, short_text_length);
    // A limit of 0 or less means no length cut on these fields.
    if (limit > 0) {
        for (QString* text :
             {&item.item_title, &item.item_link, &item.item_guid, &item.item_pubdate,
              &item.item_comments, &item.item_source, &item.item_source_url})
            cut_code_points(*text, limit);
    }
    // Computed last, from the trimmed and cut fields as they will be stored.
    item.item_uid = make_item_uid(item);
}

QString wrap_cdata(const QString& text) {
    if (text.trimmed().isEmpty())
        return text;
    return QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>");
}

QString remove_char(const QString& text, const QString& ch) {
    QString result = text;
    // Only the first character of ch is used, and every occurrence of it is removed; an empty ch
    // leaves the text as it is.
    if (!ch.isEmpty())
        result.remove(ch.at(0));
    return result;
}
