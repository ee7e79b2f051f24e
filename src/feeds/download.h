#pragma once

#include "feeds/download_failure.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

// Downloads into the shared tmp/ folder, where the feed reader parses them.

// The [proxy] section of sys.ini, one field per key.
struct TProxy {
    QString basicauthentication = QStringLiteral("0"); // non-zero: send credentials to the proxy
    QString proxypassword;                             // plain (read through unprotect)
    QString proxyport;
    QString proxyserver;
    QString proxyusername;
    int proxyuzyc = 0; // 1: go through the proxy
};

// The proxy settings with their defaults; nothing when proxyuzyc is not a number.
std::optional<TProxy> read_proxy_settings();

// Work-file names in tmp/. The start-up clean-up removes the numbered tmp2 and
// tmp3 files (and their .part files) that no program holds locked; the others stay.
inline constexpr char kFetcherFileSuffix[] = "tmp2.xml";  // random number first
inline constexpr char kMetadataFileSuffix[] = "tmp3.xml"; // random number first
inline constexpr char kManualUpdateFile[] = "tmpuakt.xml";
inline constexpr char kEmptyTitleFile[] = "tmpuakt3.xml";
inline constexpr char kWizardItemsFile[] = "tmp.xml";

// Claims a fresh name "<n><suffix>" in tmp/, n drawn at random below 7000000,
// by creating the file exclusively, so two running programs never share one.
// Empty when no name could be claimed.
QString reserve_work_file(const QString& suffix);
// The same in the given folder (for threads that must not look up tmp/).
QString reserve_work_file_in(const QString& folder, const QString& suffix);

// Holds a work file's flock from the descriptor that created it until this
// object goes: the start-up clean-up leaves locked files alone, so a file is
// not removed between its download and its parsing.
class WorkFileLock {
  public:
    explicit WorkFileLock(int fd) : fd_(fd) {}
    ~WorkFileLock();
    WorkFileLock(const WorkFileLock&) = delete;
    WorkFileLock& operator=(const WorkFileLock&) = delete;

  private:
    int fd_;
};

// What a server gave to identify its answer. Sent back with the next request,
// they let an unchanged feed answer 304 with no body.
struct HttpValidators {
    QString etag;
    QString last_modified;
    bool empty() const { return etag.isEmpty() && last_modified.isEmpty(); }
    bool operator==(const HttpValidators&) const = default;
};

inline constexpr int kRedirectLimit = 60;

// Decoded body bytes a download may write: feeds, catalogs and metadata, and
// a page searched for feed links. Past it the download fails as too large.
inline constexpr qint64 kDocumentSizeLimit = 64 * 1024 * 1024;
inline constexpr qint64 kPageSizeLimit = 8 * 1024 * 1024;

// "czaspobierania" of [ustawienia]: seconds a whole transfer may take,
// redirects included. Not a number or below the minimum: the default.
inline constexpr int kDefaultTransferSeconds = 60;
inline constexpr int kMinimumTransferSeconds = 5;
std::chrono::milliseconds transfer_time_limit_setting();
inline constexpr int kManualUpdateRedirectLimit = 100;

inline constexpr char kClientUserAgent[] = "Mozilla/3.0 (compatible; Indy Library)";
inline constexpr char kBrowserUserAgent[] =
    "Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0";

// A flag another thread sets to end the downloads given it at once; each then
// fails like any other failed download.
using AbortFlag = std::shared_ptr<const std::atomic_bool>;

enum class ProxyChoice {
    settings,    // the [proxy] section of sys.ini
    direct,      // never a proxy
    environment, // the environment's proxy variables (http_proxy, no_proxy ...)
};

struct DownloadOptions {
    QString user; // site basic credentials, sent when the user is not empty
    QString password;
    int max_redirects = kRedirectLimit;
    ProxyChoice proxy = ProxyChoice::settings;
    bool allow_file = false;   // file:// addresses, for local catalogs
    bool trim_address = false; // the first download trims; the second attempt never does
    QByteArray user_agent = kClientUserAgent;
    std::chrono::milliseconds connect_timeout{10000};
    // No byte for this long ends the transfer (whole seconds, at least one).
    std::chrono::milliseconds read_timeout{10000};
    // The whole transfer ends after this long; zero: the "czaspobierania" setting.
    std::chrono::milliseconds total_timeout{0};
    // Decoded body bytes at most; past it the transfer stops and fails.
    qint64 max_bytes = kDocumentSizeLimit;
    // Checked while the transfer runs, at least about once a second; once set,
    // the transfer ends and fails. Empty: only the time-outs end it.
    AbortFlag abort;
};

// GET address into tmp/<file_name>, replacing the file. Only http and https
// (and file when allowed) are fetched; an HTTP error status, a time-out, too
// many redirects or a refused proxy fail. The empty or partial file stays,
// except after a body past options.max_bytes: that file is removed. why,
// when given, says what went wrong after a failure.
bool download_to_tmp(const QString& address, const QString& file_name,
                     const DownloadOptions& options = {}, DownloadFailure* why = nullptr);

// GET address and ignore the answer's body (counter requests).
bool request_page(const QString& address, const DownloadOptions& options = {});

// The options of the second attempt: the environment's proxy settings and a
// common browser User-Agent, the rest as given.
DownloadOptions second_attempt_options(const DownloadOptions& options);

// The second attempt for a feed: the same address with the environment's
// proxy settings and a common browser User-Agent. The file is replaced only
// when this download succeeds; why, when given, says what went wrong.
bool download_second_attempt(const QString& address, const QString& file_name,
                             const DownloadOptions& options = {}, DownloadFailure* why = nullptr);

// A feed download: download_to_tmp, then, when the file holds no feed, the
// second attempt, whose outcome does not matter. False only when the first
// download failed; the caller then skips the channel.
bool download_feed(const QString& address, const QString& file_name,
                   const DownloadOptions& options = {});
