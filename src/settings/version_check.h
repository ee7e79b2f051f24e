#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The once-per-run comparison of the program's version with the version text
// published on the maker's server (the `serwer` settings `wersja` and
// `instalator`; no server set, no check).
namespace newsvane {

class QueryModule;
class NewVersionDialog;

// Shows the new-version dialog; modal exec() by default.
using NewVersionRunner = std::function<void(NewVersionDialog& dialog)>;

// The version text's address; empty when no server is set.
QString version_file_address();
// The installer's address in lower case; the version server's when no
// installer server is set; empty when neither is.
QString installer_address();

// The whole body of the answer; nullopt when the download fails.
std::optional<QString> fetch_remote_version(const QString& address);

// Once per run (the query module's version-done flag): fetches the version
// text and, when it differs in any way from the own version text, shows the
// new-version dialog. Failures are swallowed; the check is not repeated.
void odczytaj_numer_wersji(QueryModule& db, QWidget* parent = nullptr,
                           const NewVersionRunner& run = {});

} // namespace newsvane
