/*
 * Maps TChannel's text fields to tb_channel columns through one table of member pointers. The
 * column lists, the value lists and the SELECT, INSERT and UPDATE statements are all built from
 * that table in the same order, so names and bound values stay aligned. The id is placed first for
 * insert and select and last for update. The file also stores the HTTP validators together with
 * the address they were received for, so they are only reused for that same address.
 */
#include "storage/channel_store.h"

#include "feeds/text_cleanup.h"
#include "integration/log.h"
#include "storage/counters.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QSqlRecord>

#include <array>
#include <utility>

namespace newsvane {

namespace {

using Field = QString TChannel::*;

// The 32 text columns of tb_channel, in column order.
const std::array<std::pair<const char*, Field>, 32> kTextColumns = {{
    {"chnl_title", &TChannel::chnl_title},
    {"chnl_link", &TChannel::chnl_link},
    {"chnl_description", &TChannel::chnl_description},
    {"chnl_language", &TChannel::chnl_language},
    {"chnl_copyright", &TChannel::chnl_copyright},
    {"chnl_lastBuildDate", &TChannel::chnl_lastBuildDate},
    {"chnl_image_title", &TChannel::chnl_image_title},
    {"chnl_image_url", &TChannel::chnl_image_url},
    {"chnl_image_link", &TChannel::chnl_image_link},
    {"chnl_image_width", &TChannel::chnl_image_width},
    {"chnl_image_height", &TChannel::chnl_image_height},
    {"chnl_image_description", &TChannel::chnl_image_description},
    {"chnl_generator", &TChannel::chnl_generator},
    {"chnl_managingeditor", &TChannel::chnl_managingeditor},
    {"chnl_webmaster", &TChannel::chnl_webmaster},
    {"chnl_ttl", &TChannel::chnl_ttl},
    {"chnl_pubdate", &TChannel::chnl_pubdate},
    {"chnl_category", &TChannel::chnl_category},
    {"chnl_category_domain", &TChannel::chnl_category_domain},
    {"chnl_docs", &TChannel::chnl_docs},
    {"chnl_cloud_domain", &TChannel::chnl_cloud_domain},
    {"chnl_cloud_port", &TChannel::chnl_cloud_port},
    {"chnl_cloud_path", &TChannel::chnl_cloud_path},
    {"chnl_cloud_registerprocedure", &TChannel::chnl_cloud_registerprocedure},
    {"chnl_cloud_protocol", &TChannel::chnl_cloud_protocol},
    {"chnl_rating", &TChannel::chnl_rating},
    {"chnl_textinput_title", &TChannel::chnl_textinput_title},
    {"chnl_textinput_description", &TChannel::chnl_textinput_description},
    {"chnl_textinput_name", &TChannel::chnl_textinput_name},
    {"chnl_textinput_link", &TChannel::chnl_textinput_link},
    {"chnl_skipHours_hour", &TChannel::chnl_skipHours_hour},
    {"chnl_skipDays_day", &TChannel::chnl_skipDays_day},
}};

// Limit applied to the rights notice and the generator before saving.
constexpr int kShortTextLength = 50;

// Names come in kTextColumns order; every statement and value list below relies on this order.
QStringList column_names() {
    QStringList names;
    for (const auto& [name, field] : kTextColumns)
        names << QString::fromLatin1(name);
    return names;
}

// Read through the member pointers in the same order as column_names, so value i binds to column
// i.
QVariantList text_values(const TChannel& channel) {
    QVariantList values;
    for (const auto& [name, field] : kTextColumns)
        values << channel.*field;
    return values;
}

// Strips only when has_markup reports a positive count; plain text is left untouched.
void clean_markup(QString& text) {
    if (has_markup(text) > 0)
        text = strip_markup(text);
}

// Joining the names with "=?, " and appending "=?" gives "chnl_title=?, chnl_link=?, …
// chnl_skipDays_day=? WHERE chnl_id = ?". That is 32 text marks followed by the id, matching
// save_channel's values with the id appended.
QString update_statement() {
    return QStringLiteral(" UPDATE tb_channel set ") + column_names().join(QStringLiteral("=?, ")) +
           QStringLiteral("=? WHERE chnl_id = ?");
}

QString insert_statement() {
    // 33 marks: one for chnl_id and one for each of the 32 text columns.
    QStringList marks(kTextColumns.size() + 1, QStringLiteral("?"));
    return QStringLiteral(" INSERT INTO tb_channel(chnl_id,") + column_names().join(',') +
           QStringLiteral(") VALUES (") + marks.join(',') + QStringLiteral(")");
}

} // namespace

void load_channel(QueryModule& db, int id, TChannel& channel) {
    // Reset before querying, so an empty result or a caught SqlError leaves the reset record with
    // id 0.
    reset_channel(channel);
    try {
        QSqlQuery query =
            db.open_query(QStringLiteral("SELECT chnl_id,") + column_names().join(',') +
                              QStringLiteral(" FROM tb_channel where chnl_id=?"),
                          {id});
        if (!query.next())
            return;
        channel.chnl_id = query.value(0).toInt();
        // Text column i is read from result column i+1, because column 0 is chnl_id.
        for (int i = 0; i < int(kTextColumns.size()); ++i)
            channel.*(kTextColumns[i].second) = query.value(i + 1).toString();
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "load_channel:" << error.what();
    }
}

bool save_channel(QueryModule& db, TChannel& channel) {
    // Markup is removed before cutting, so the 50-character limit applies to the cleaned text.
    clean_markup(channel.chnl_copyright);
    clean_markup(channel.chnl_description);
    channel.chnl_copyright = cut_text(channel.chnl_copyright, kShortTextLength);
    channel.chnl_generator = cut_text(channel.chnl_generator, kShortTextLength);
    if (channel.chnl_id != 0) {
        QVariantList values = text_values(channel);
        values << channel.chnl_id;
        return db.exec_sql(update_statement(), values) >= 0;
    }
    // next_id may throw SqlError before anything is written. The new id is stored in the record
    // before the insert runs, so the record carries it even when the engine then refuses the row.
    channel.chnl_id = next_id(db, QStringLiteral("tb_channel"));
    QVariantList values = text_values(channel);
    values.prepend(channel.chnl_id);
    return db.exec_sql(insert_statement(), values) >= 0;
}

void set_last_build_date(QueryModule& db, const QString& text, int id) {
    db.exec_sql(QStringLiteral(" UPDATE tb_channel set chnl_lastBuildDate=? WHERE chnl_id = ?"),
                {text, id});
}

HttpValidators load_validators(QueryModule& db, int id, const QString& link) {
    try {
        QSqlQuery query = db.open_query(
            QStringLiteral("SELECT chnl_etag,chnl_lastmodified,chnl_validators_link FROM"
                           " tb_channel where chnl_id=?"),
            {id});
        // A stored address different from link gives empty validators. For example, a feed whose
        // link changed gets a full download instead of a conditional one.
        if (!query.next() || query.value(2).toString() != link)
            return {};
        return {query.value(0).toString(), query.value(1).toString()};
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "load_validators:" << error.what();
        return {};
    }
}

void save_validators(QueryModule& db, int id, const QString& link,
                     const HttpValidators& validators) {
    // With empty validators the address is stored as null, so a later load for a non-empty link
    // finds no match.
    const QVariant stored_link = validators.empty() ? QVariant() : QVariant(link);
    db.exec_sql(QStringLiteral(" UPDATE tb_channel set chnl_etag=?, chnl_lastmodified=?,"
                               " chnl_validators_link=? WHERE chnl_id = ?"),
                {validators.etag, validators.last_modified, stored_link, id});
}

void delete_channel(QueryModule& db, int id) {
    db.exec_sql(QStringLiteral("DELETE FROM tb_channel where chnl_id=?"), {id});
}

} // namespace newsvane
