/*
 * Reads and writes the last-download columns of tb_channel and counts unread items per channel for
 * the tree. outcome_of turns three consecutive columns (time, problem code, HTTP status) into a
 * DownloadOutcome. It is shared by the single-row loader, which starts at column 0, and by the
 * failed-channels loader, which starts at column 1 after chnl_id. Only load_download_outcome
 * catches SqlError; the two bulk queries let it reach the caller.
 */
#include "storage/channel_health.h"

#include "integration/log.h"
#include "storage/db_values.h"
#include "storage/query_module.h"
#include "storage/sql_error.h"

#include <QSqlQuery>

namespace newsvane {

namespace {

// first_column is the time column; the problem code and the HTTP status follow at +1 and +2.
DownloadOutcome outcome_of(const QSqlQuery& query, int first_column) {
    DownloadOutcome outcome;
    outcome.time = read_datetime(query.value(first_column));
    // The problem is stored as its integer value and cast back unchanged.
    outcome.failure.problem = DownloadProblem(query.value(first_column + 1).toInt());
    outcome.failure.http_status = query.value(first_column + 2).toInt();
    return outcome;
}

} // namespace

bool save_download_outcome(QueryModule& db, int chnl_id, const DownloadOutcome& outcome) {
    const DownloadFailure& failure = outcome.failure;
    // The HTTP status is kept only for http_error. Any other problem, success included, writes 0,
    // so an earlier status does not linger. Any non-negative exec_sql result counts as success.
    return db.exec_sql(QStringLiteral("UPDATE tb_channel set chnl_pobrano_czas=?,"
                                      " chnl_pobrano_blad=?, chnl_pobrano_http=? WHERE chnl_id=?"),
                       {db_datetime(outcome.time), int(failure.problem),
                        failure.problem == DownloadProblem::http_error ? failure.http_status : 0,
                        chnl_id}) >= 0;
}

DownloadOutcome load_download_outcome(QueryModule& db, int chnl_id) {
    try {
        QSqlQuery query = db.open_query(
            QStringLiteral("SELECT chnl_pobrano_czas,chnl_pobrano_blad,chnl_pobrano_http FROM"
                           " tb_channel WHERE chnl_id=?"),
            {chnl_id});
        if (query.next())
            return outcome_of(query, 0);
    } catch (const SqlError& error) {
        qCWarning(lcStorage) << "download outcome not read:" << error.what();
    }
    // No row, or a caught SqlError, gives a default outcome: a null time and a default failure.
    return {};
}

QHash<int, DownloadOutcome> load_failed_downloads(QueryModule& db) {
    // Only rows whose stored problem code is nonzero are returned, keyed by chnl_id.
    QSqlQuery query = db.open_query(
        QStringLiteral("SELECT chnl_id,chnl_pobrano_czas,chnl_pobrano_blad,chnl_pobrano_http FROM"
                       " tb_channel WHERE chnl_pobrano_blad<>0"));
    QHash<int, DownloadOutcome> failed;
    while (query.next())
        failed.insert(query.value(0).toInt(), outcome_of(query, 1));
    return failed;
}

QString download_outcome_text(const DownloadOutcome& outcome) {
    const QString reason = failure_text(outcome.failure);
    // Without a valid time the bare reason is returned; otherwise the time is appended in
    // parentheses as year-month-day hours:minutes.
    if (reason.isEmpty() || !outcome.time.isValid())
        return reason;
    return reason + QStringLiteral(" (") +
           outcome.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QLatin1Char(')');
}

// The index on (item_przeczytana, item_chanel_id) serves the query alone:
// the engine reads the unread entries, already grouped by channel.
QHash<int, int> count_unread_by_channel(QueryModule& db) {
    // Unread means item_przeczytana equal to the bound 0.
    QSqlQuery query = db.open_query(
        QStringLiteral("SELECT item_chanel_id, COUNT(*) FROM tb_item WHERE item_przeczytana=?"
                       " GROUP BY item_chanel_id"),
        {0});
    QHash<int, int> counts;
    while (query.next())
        counts.insert(query.value(0).toInt(), query.value(1).toInt());
    return counts;
}

} // namespace newsvane
