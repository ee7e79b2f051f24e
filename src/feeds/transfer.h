#pragma once

#include "feeds/download.h"
#include "feeds/download_failure.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

// The libcurl easy handle behind every download: one GET with the options'
// proxy, credentials, redirect limit, time-outs, protocols and abort flag,
// its body written into an open file. download_to_tmp performs it on its own; the feed
// downloads run many of them at once through a multi handle.
namespace newsvane {

void init_curl_once();

// Deletes the file at path (a missing one is fine) and creates it anew, never
// through an existing link, flock'ed through the descriptor returned. -1 when
// it cannot be created.
int create_work_file(const QString& path);

enum class TransferEnd {
    failed,       // no answer, an error status, too many redirects ...
    downloaded,   // a 2xx answer (or a file:// read) is in the file
    not_modified, // 304 to a conditional request: the file is empty
    too_large,    // the body passed the size limit: the file holds its first part
};

class Transfer {
  public:
    // A GET of address whose body goes into fd (owned by the caller). proxy is
    // the [proxy] section as read_proxy_settings gave it, used when
    // options.proxy is ProxyChoice::settings. Validators that are not empty
    // are sent as If-None-Match / If-Modified-Since.
    Transfer(const QString& address, int fd, const DownloadOptions& options,
             const std::optional<TProxy>& proxy, const HttpValidators& validators = {});
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // False when the handle could not be made or a proxy setting that must be
    // a number is not one: the download fails.
    bool ready() const { return ready_; }
    CURL* handle() const { return curl_; }

    // What the transfer gave once libcurl ended it with result.
    TransferEnd end(CURLcode result) const;
    // Why the transfer that libcurl ended with result gave no document; none
    // when end(result) is downloaded or not_modified.
    DownloadFailure failure(CURLcode result) const;
    // ETag and Last-Modified of the last answer, after any redirects.
    const HttpValidators& received() const { return received_; }

  private:
    static size_t on_write(char* data, size_t size, size_t count, void* self);
    static size_t on_header(char* data, size_t size, size_t count, void* self);
    static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    void read_header(const QByteArray& line);

    CURL* curl_ = nullptr;
    curl_slist* headers_ = nullptr;
    int fd_ = -1;
    qint64 written_ = 0;
    qint64 max_bytes_ = 0;
    bool too_large_ = false;
    bool conditional_ = false;
    bool ready_ = false;
    HttpValidators received_;
    AbortFlag abort_; // kept here: the progress callback reads it through this object
};

} // namespace newsvane
