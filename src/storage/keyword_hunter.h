#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The new-item flags and the keyword hunter ("Łowca").
namespace newsvane {

class QueryModule;

void clear_new_flags(QueryModule& db);
// New items, narrowed by an optional condition such as
// "AND tb_item.item_chanel_id=?" with its values.
int count_new_items(QueryModule& db, const QString& extra = {}, const QVariantList& values = {});
// The tree node of the channel that received the newest new item; -100 when
// there is none.
int first_new_item_node(QueryModule& db);

QString load_keywords(QueryModule& db, int id);
void save_keywords(QueryModule& db, int id, const QString& text);
// The keywords of id 1 as lines (separated by CR LF; lines kept untrimmed).
QStringList keyword_list(QueryModule& db);
// Splits a keyword text into lines as keyword_list does.
QStringList split_keywords(const QString& text);
// Hits of the lines in the title plus hits in the description; letters a-z
// compare without regard to case, every other character exactly.
int match_keywords(const QStringList& lines, const QString& title, const QString& description);
void clear_hunter_flags(QueryModule& db);

} // namespace newsvane
