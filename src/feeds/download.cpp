#include "feeds/download.h"

#include "feeds/feed_reader.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/secrets.h"
#include "integration/settings_file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <curl/curl.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

using namespace newsvane;

namespace {

const QString kProxySection = QStringLiteral("proxy");

// A work file that is created anew and never through an existing link.
int create_exclusively(const QString& path) {
    return open(QFile::encodeName(path).constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

std::optional<int> to_int(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t write_to_fd(char* data, size_t size, size_t count, void* fd_ptr) {
    const int fd = *static_cast<int*>(fd_ptr);
    const size_t total = size * count;
    size_t done = 0;
    while (done < total) {
        const ssize_t n = write(fd, data + done, total - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0; // makes libcurl end the transfer with a write error
        done += size_t(n);
    }
    return total;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The proxy part of a request from sys.ini; false when a setting that must
// be a number is not one.
bool apply_proxy_settings(CURL* curl) {
    const std::optional<TProxy> proxy = read_proxy_settings();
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

bool apply_proxy(CURL* curl, ProxyChoice choice) {
    switch (choice) {
    case ProxyChoice::settings:
        return apply_proxy_settings(curl);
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

// Runs one GET into the open file; false on any failure, an HTTP status
// outside 2xx included (file:// answers carry no status).
bool fetch_into(const QString& address, int fd, const DownloadOptions& options) {
    init_curl_once();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl || !apply_proxy(curl.get(), options.proxy))
        return false;
    std::unique_ptr<curl_slist, CurlDeleter> headers(
        curl_slist_append(nullptr, "Accept: text/html, */*"));
    apply_request(curl.get(), options, headers.get());
    const QByteArray url = address.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_to_fd);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &fd);
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        qCDebug(lcFeeds) << "download failed:" << curl_easy_strerror(result);
        return false;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status != 0 && (status < 200 || status >= 300)) {
        qCDebug(lcFeeds) << "download answered with status" << status;
        return false;
    }
    return true;
}

// Deletes the file of that name (a missing one is fine), creates it anew and
// downloads into it.
bool download_to_path(const QString& address, const QString& path, const DownloadOptions& options) {
    QFile::remove(path);
    const int fd = create_exclusively(path);
    if (fd < 0) {
        qCDebug(lcFeeds) << "cannot create" << path << strerror(errno);
        return false;
    }
    const bool ok = fetch_into(address, fd, options);
    return close(fd) == 0 && ok;
}

} // namespace

std::optional<TProxy> read_proxy_settings() {
    TProxy proxy;
    proxy.basicauthentication =
        read_setting(kProxySection, QStringLiteral("basicauthentication"), QStringLiteral("0"));
    proxy.proxypassword = unprotect(read_setting(kProxySection, QStringLiteral("proxypassword")));
    proxy.proxyport = read_setting(kProxySection, QStringLiteral("proxyport"));
    proxy.proxyserver = read_setting(kProxySection, QStringLiteral("proxyserver"));
    proxy.proxyusername = read_setting(kProxySection, QStringLiteral("proxyusername"));
    const std::optional<int> use = read_setting_int(kProxySection, QStringLiteral("proxyuzyc"), 0);
    if (!use)
        return std::nullopt;
    proxy.proxyuzyc = *use;
    return proxy;
}

QString reserve_work_file(const QString& suffix) {
    const QDir tmp(tmp_folder());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QString::number(QRandomGenerator::global()->bounded(7000000)) + suffix;
        const int fd = create_exclusively(tmp.filePath(name));
        if (fd >= 0) {
            close(fd);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    qCDebug(lcFeeds) << "cannot claim a work file" << suffix;
    return {};
}

bool download_to_tmp(const QString& address, const QString& file_name,
                     const DownloadOptions& options) {
    const QString sent = options.trim_address ? address.trimmed() : address;
    return download_to_path(sent, QDir(tmp_folder()).filePath(file_name), options);
}

bool request_page(const QString& address, const DownloadOptions& options) {
    const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fetch_into(address, fd, options);
    close(fd);
    return ok;
}

bool download_second_attempt(const QString& address, const QString& file_name,
                             const DownloadOptions& options) {
    const QDir tmp(tmp_folder());
    const QString part = reserve_work_file(file_name + QStringLiteral(".part"));
    if (part.isEmpty())
        return false;
    DownloadOptions second = options;
    second.proxy = ProxyChoice::environment;
    second.user_agent = kBrowserUserAgent;
    const bool ok = download_to_path(address, tmp.filePath(part), second) &&
                    std::rename(QFile::encodeName(tmp.filePath(part)).constData(),
                                QFile::encodeName(tmp.filePath(file_name)).constData()) == 0;
    if (!ok)
        QFile::remove(tmp.filePath(part));
    return ok;
}

bool download_feed(const QString& address, const QString& file_name,
                   const DownloadOptions& options) {
    if (!download_to_tmp(address, file_name, options))
        return false;
    if (!is_feed_file(QDir(tmp_folder()).filePath(file_name)))
        download_second_attempt(address, file_name, options);
    return true;
}
