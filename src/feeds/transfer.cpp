#include "feeds/transfer.h"

#include "integration/log.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace newsvane {

namespace {

std::optional<int> to_int(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool write_all(int fd, const char* data, size_t total) {
    size_t done = 0;
    while (done < total) {
        const ssize_t n = write(fd, data + done, total - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The proxy part of a request from the [proxy] settings; false when a setting
// that must be a number is not one.
bool apply_proxy_settings(CURL* curl, const std::optional<TProxy>& proxy) {
    if (!proxy)
        return false;
    const std::optional<int> basic = to_int(proxy->basicauthentication);
    if (!basic)
        return false;
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    if (proxy->proxyuzyc != 1) {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        return true;
    }
    const std::optional<int> port = to_int(proxy->proxyport);
    if (!port)
        return false;
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy->proxyserver.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(*port));
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
    if (*basic != 0) {
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy->proxyusername.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy->proxypassword.toUtf8().constData());
    }
    return true;
}

bool apply_proxy(CURL* curl, ProxyChoice choice, const std::optional<TProxy>& proxy) {
    switch (choice) {
    case ProxyChoice::settings:
        return apply_proxy_settings(curl, proxy);
    case ProxyChoice::direct:
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        return true;
    case ProxyChoice::environment:
        return true; // libcurl reads the variables itself
    }
    return false;
}

void apply_request(CURL* curl, const DownloadOptions& options, curl_slist* headers) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR,
                     options.allow_file ? "http,https,file" : "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(options.max_redirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(options.connect_timeout.count()));
    const long read_seconds = std::max(1L, long((options.read_timeout.count() + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, read_seconds);
    const auto total =
        options.total_timeout.count() > 0 ? options.total_timeout : transfer_time_limit_setting();
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(total.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An error status fails before its body reaches the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!options.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, options.user.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, options.password.toUtf8().constData());
    }
}

// A header value is sent back as it came; one with control characters is not
// kept, so it can never end a request line early.
bool usable_value(const QByteArray& value) {
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

curl_slist* request_headers(const HttpValidators& validators) {
    curl_slist* headers = curl_slist_append(nullptr, "Accept: text/html, */*");
    if (!validators.etag.isEmpty())
        headers = curl_slist_append(
            headers, (QByteArray("If-None-Match: ") + validators.etag.toLatin1()).constData());
    if (!validators.last_modified.isEmpty())
        headers = curl_slist_append(
            headers,
            (QByteArray("If-Modified-Since: ") + validators.last_modified.toLatin1()).constData());
    return headers;
}

} // namespace

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The new file is locked at once; should a clean-up have taken it in the
// instant between, it is gone (no link left) and is made again.
int create_work_file(const QString& path) {
    // A relative path means there is no work folder (see tmp_folder).
    if (!QDir::isAbsolutePath(path))
        return -1;
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        QFile::remove(path);
        const int fd =
            open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            qCDebug(lcFeeds) << "cannot create" << path << strerror(errno);
            return -1;
        }
        struct stat info {};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &info) == 0 && info.st_nlink > 0)
            return fd;
        close(fd);
    }
    return -1;
}

Transfer::Transfer(const QString& address, int fd, const DownloadOptions& options,
                   const std::optional<TProxy>& proxy, const HttpValidators& validators)
    : fd_(fd), max_bytes_(options.max_bytes), conditional_(!validators.empty()),
      abort_(options.abort) {
    init_curl_once();
    curl_ = curl_easy_init();
    if (curl_ == nullptr || !apply_proxy(curl_, options.proxy, proxy))
        return;
    headers_ = request_headers(validators);
    apply_request(curl_, options, headers_);
    curl_easy_setopt(curl_, CURLOPT_URL, address.toUtf8().constData());
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Transfer::on_write);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
    if (abort_) {
        curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
        curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    }
    ready_ = true;
}

Transfer::~Transfer() {
    if (curl_ != nullptr)
        curl_easy_cleanup(curl_);
    curl_slist_free_all(headers_);
}

TransferEnd Transfer::end(CURLcode result) const {
    if (too_large_) {
        qCWarning(lcFeeds) << "document too large, refused past" << max_bytes_ << "bytes";
        return TransferEnd::too_large;
    }
    if (result != CURLE_OK) {
        qCDebug(lcFeeds) << "download failed:" << curl_easy_strerror(result);
        return TransferEnd::failed;
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    if (status == 304 && conditional_)
        return TransferEnd::not_modified;
    // file:// answers carry no status.
    if (status != 0 && (status < 200 || status >= 300)) {
        qCDebug(lcFeeds) << "download answered with status" << status;
        return TransferEnd::failed;
    }
    return TransferEnd::downloaded;
}

DownloadFailure Transfer::failure(CURLcode result) const {
    if (too_large_)
        return {DownloadProblem::too_large, 0, {}};
    switch (result) {
    case CURLE_OK:
    case CURLE_HTTP_RETURNED_ERROR:
        break;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return {DownloadProblem::bad_address, 0, QString::fromUtf8(curl_easy_strerror(result))};
    case CURLE_OPERATION_TIMEDOUT:
        return {DownloadProblem::timed_out, 0, QString::fromUtf8(curl_easy_strerror(result))};
    default:
        return {DownloadProblem::unreachable, 0, QString::fromUtf8(curl_easy_strerror(result))};
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    if (status != 0 && (status < 200 || status >= 300) && !(status == 304 && conditional_))
        return {DownloadProblem::http_error, int(status), {}};
    return {};
}

// The data arrive decoded (gzip, deflate ...), so the limit counts what
// reaches the file; a body past it is refused before its first byte too many.
size_t Transfer::on_write(char* data, size_t size, size_t count, void* self) {
    Transfer& transfer = *static_cast<Transfer*>(self);
    const size_t total = size * count;
    if (transfer.written_ + qint64(total) > transfer.max_bytes_) {
        transfer.too_large_ = true;
        return 0; // makes libcurl end the transfer with a write error
    }
    if (!write_all(transfer.fd_, data, total))
        return 0;
    transfer.written_ += qint64(total);
    return total;
}

size_t Transfer::on_header(char* data, size_t size, size_t count, void* self) {
    const size_t total = size * count;
    static_cast<Transfer*>(self)->read_header(QByteArray(data, qsizetype(total)));
    return total;
}

// libcurl calls this while the transfer runs, also while no byte arrives; a
// non-zero answer ends the transfer with CURLE_ABORTED_BY_CALLBACK.
int Transfer::on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(self)->abort_->load() ? 1 : 0;
}

// Every answer of a redirect chain passes here; its status line starts it
// afresh, so the validators kept are those of the last answer.
void Transfer::read_header(const QByteArray& line) {
    if (line.startsWith("HTTP/")) {
        received_ = {};
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (value.isEmpty() || !usable_value(value))
        return;
    if (name == "etag")
        received_.etag = QString::fromLatin1(value);
    else if (name == "last-modified")
        received_.last_modified = QString::fromLatin1(value);
}

} // namespace newsvane
