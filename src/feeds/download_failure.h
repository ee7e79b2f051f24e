#pragma once

#include <QString>

// Why a download gave no feed. The numbers are stored with each channel's
// last download: never renumber them.
enum class DownloadProblem : int {
    none = 0,
    bad_address = 1, // the address cannot be parsed, or its scheme is not fetched
    unreachable = 2, // no answer: name not found, connection refused, TLS, redirects ...
    http_error = 3,  // the server answered with a status outside 2xx
    timed_out = 4,   // the transfer passed a time limit
    too_large = 5,   // the body passed the size limit
    not_a_feed = 6,  // an answer came, but the feed reader finds no channel in it
};

struct DownloadFailure {
    DownloadProblem problem = DownloadProblem::none;
    int http_status = 0; // with http_error
    QString detail;      // libcurl's words for a network error, for the log
    bool failed() const { return problem != DownloadProblem::none; }
    bool operator==(const DownloadFailure&) const = default;
};

// The user's sentence for a failure, in Polish ("Serwer odpowiedział błędem
// HTTP 404."); empty for none.
QString failure_text(DownloadProblem problem, int http_status = 0);
inline QString failure_text(const DownloadFailure& failure) {
    return failure_text(failure.problem, failure.http_status);
}
