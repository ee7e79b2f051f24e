#include "feeds/text_cleanup.h"

int has_markup(const QString& text) {
    const bool tag = text.contains(u'<') && text.contains(u'>');
    const bool entity = text.contains(u'&') && text.contains(u';');
    return (tag ? 1 : 0) + (entity ? 1 : 0);
}

QString strip_markup(const QString& text) {
    return text;
}

QString neutralise_quotes(const QString& text) {
    if (text.trimmed().isEmpty())
        return text;
    QString result = text;
    result.replace(u'\'', u' ').replace(u'"', u' ');
    return result;
}

QString cut_text(const QString& text, int n) {
    return n < text.size() ? text.left(n) : text;
}

QString wrap_cdata(const QString& text) {
    if (text.trimmed().isEmpty())
        return text;
    return QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>");
}

QString remove_char(const QString& text, const QString& ch) {
    QString result = text;
    if (!ch.isEmpty())
        result.remove(ch.at(0));
    return result;
}
