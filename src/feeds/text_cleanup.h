#pragma once

#include "feeds/records.h"

#include <QDateTime>
#include <QString>

// Text operations that turn feed texts and dates into what the database stores.
// None of them touches the database; each returns a new value.

// Above 0 when the text holds a tag (<...>) or an entity or character reference (&...;).
int has_markup(const QString& text);
// Removes every tag, the content of script and style elements and comments, decodes
// every entity, turns each removed tag into one space, collapses white space and trims.
QString strip_markup(const QString& text);
// Replaces every apostrophe and double quote by a space.
QString neutralise_quotes(const QString& text);
// The first n characters of the text when it is longer than n.
QString cut_text(const QString& text, int n);

// "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd" rebuilt from a text of that shape; empty otherwise.
QString normalise_date_text(const QString& text);
// The local date-time of a feed date (the two shapes above, RFC 822/1123/2822 with numeric
// offsets, zone names and RFC 822 letters, the C library's form, ISO 8601 and W3C-DTF
// partial dates); a zone name nobody knows reads as UTC, a date without zone as local time.
// A null QDateTime (the zero date-time) when the text is not a readable date. Never throws.
QDateTime parse_item_date(const QString& text);
// Fills item_pubdate_data from item_pubdate and item_pobrano with now: an unreadable date,
// one before 2000-01-01 or one more than two days after now becomes now; a date alone gets
// the time 00:00:01.
void store_date_rules(TItem& item, const QDateTime& now);
// As above with the current local date-time.
void store_date_rules(TItem& item);

// Makes a new item what the item store writes: quotes out of the title, markup out of the
// description and the title, both trimmed, author and category cut to 50 characters, the
// dates fixed with store_date_rules, and the identity key computed from the result. With a
// limit above 0, title, link, guid, date text, comments and source are cut to that many
// characters first, as a database whose columns keep no more would store them.
void prepare_new_item(TItem& item, const QDateTime& now, int limit = 0);

// The text inside a CDATA section, unless it is blank.
QString wrap_cdata(const QString& text);
// The text without every occurrence of the one-character text ch.
QString remove_char(const QString& text, const QString& ch);
