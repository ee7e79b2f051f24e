/*
 * Maps each download problem to the Polish sentence shown to the user, putting the status into the
 * http_error text; for example, 503 gives the sentence ending in "HTTP 503.".
 */
#include "feeds/download_failure.h"

QString failure_text(DownloadProblem problem, int http_status) {
    switch (problem) {
    case DownloadProblem::none:
        return {};
    case DownloadProblem::bad_address:
        return QStringLiteral("Adres jest nieprawidłowy.");
    case DownloadProblem::unreachable:
        return QStringLiteral("Nie można połączyć się z serwerem.");
    case DownloadProblem::http_error:
        return QStringLiteral("Serwer odpowiedział błędem HTTP %1.").arg(http_status);
    case DownloadProblem::timed_out:
        return QStringLiteral("Serwer nie odpowiedział w wyznaczonym czasie.");
    case DownloadProblem::too_large:
        return QStringLiteral("Pobrany dokument jest za duży.");
    case DownloadProblem::not_a_feed:
        return QStringLiteral("Pobrany dokument nie jest kanałem RSS ani Atom.");
    }
    // Reached only for a value cast from a number the enum does not name; such a value gives no
    // text.
    return {};
}
