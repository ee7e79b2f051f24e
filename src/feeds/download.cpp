/*
 * Downloads documents with libcurl into files of the tmp folder, or into /dev/null when the body
 * is not wanted. Every download goes through fetch_into, which builds a Transfer from the options
 * and runs one GET; it reads the [proxy] settings only when the options ask for them.
 * download_to_path first recreates the target file. After a feed download whose file holds no
 * feed, a second attempt writes to a freshly reserved .part name and renames it over the target
 * only on success, so a failed second attempt leaves the first file as it was.
 */
#include "feeds/download.h"

#include "feeds/feed_reader.h"
#include "feeds/transfer.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/secrets.h"
#include "integration/settings_file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace newsvane;

namespace {

const QString kProxySection = QStringLiteral("proxy");

// Runs one GET into the open file; anything but downloaded is a failure, an
// HTTP status outside 2xx included (file:// answers carry no status). why,
// when given, says what went wrong.
TransferEnd fetch_into(const QString& address, int fd, const DownloadOptions& options,
                       DownloadFailure* why = nullptr) {
    // Stays empty unless the options choose the sys.ini proxy, so with the environment or direct
    // choices Transfer is handed nothing.
    std::optional<TProxy> proxy;
    if (options.proxy == ProxyChoice::settings)
        proxy = read_proxy_settings();
    Transfer transfer(address, fd, options, proxy);
    // A Transfer that could not be set up counts as unreachable, with the proxy settings as the
    // detail, and libcurl is never run.
    if (!transfer.ready()) {
        if (why)
            *why = {DownloadProblem::unreachable, 0, QStringLiteral("proxy settings")};
        return TransferEnd::failed;
    }
    const CURLcode result = curl_easy_perform(transfer.handle());
    if (why)
        *why = transfer.failure(result);
    return transfer.end(result);
}

// Deletes the file of that name (a missing one is fine), creates it anew and
// downloads into it. A body too large leaves no file behind.
bool download_to_path(const QString& address, const QString& path, const DownloadOptions& options,
                      DownloadFailure* why = nullptr) {
    const int fd = create_work_file(path);
    if (fd < 0) {
        if (why)
            *why = {DownloadProblem::unreachable, 0, QStringLiteral("work file")};
        return false;
    }
    const TransferEnd end = fetch_into(address, fd, options, why);
    // The file is removed before the close; an empty or partial file left by any other failure
    // stays.
    if (end == TransferEnd::too_large)
        QFile::remove(path);
    // A failing close also fails the download, even when the whole body was written.
    return close(fd) == 0 && end == TransferEnd::downloaded;
}

} // namespace

WorkFileLock::~WorkFileLock() {
    if (fd_ >= 0)
        close(fd_);
}

std::optional<TProxy> read_proxy_settings() {
    TProxy proxy;
    proxy.basicauthentication =
        read_setting(kProxySection, QStringLiteral("basicauthentication"), QStringLiteral("0"));
    proxy.proxypassword = unprotect(read_setting(kProxySection, QStringLiteral("proxypassword")));
    proxy.proxyport = read_setting(kProxySection, QStringLiteral("proxyport"));
    proxy.proxyserver = read_setting(kProxySection, QStringLiteral("proxyserver"));
    proxy.proxyusername = read_setting(kProxySection, QStringLiteral("proxyusername"));
    // The other keys are read first; an unparsable proxyuzyc alone makes the whole result empty.
    const std::optional<int> use = read_setting_int(kProxySection, QStringLiteral("proxyuzyc"), 0);
    if (!use)
        return std::nullopt;
    proxy.proxyuzyc = *use;
    return proxy;
}

std::chrono::milliseconds transfer_time_limit_setting() {
    const std::optional<int> seconds = read_setting_int(
        QStringLiteral("ustawienia"), QStringLiteral("czaspobierania"), kDefaultTransferSeconds);
    // Example: a setting of 3 is below the minimum of 5, so 60 seconds are used; a setting of 30
    // gives 30000 ms.
    const int used =
        seconds && *seconds >= kMinimumTransferSeconds ? *seconds : kDefaultTransferSeconds;
    return std::chrono::seconds(used);
}

QString reserve_work_file(const QString& suffix) {
    return reserve_work_file_in(tmp_folder(), suffix);
}

QString reserve_work_file_in(const QString& folder, const QString& suffix) {
    if (folder.isEmpty())
        return {};
    const QDir tmp(folder);
    // O_EXCL makes creating the file the claim. A name another process already made gives EEXIST
    // and a new random draw, up to 100 draws. O_NOFOLLOW refuses a symbolic link under the name,
    // and any error other than EEXIST ends the search at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QString::number(QRandomGenerator::global()->bounded(7000000)) + suffix;
        const int fd = open(QFile::encodeName(tmp.filePath(name)).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Only the bare name is returned, not the path; the file is left empty and closed.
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
                     const DownloadOptions& options, DownloadFailure* why) {
    // Only this path trims; download_second_attempt always sends the address as given.
    const QString sent = options.trim_address ? address.trimmed() : address;
    return download_to_path(sent, QDir(tmp_folder()).filePath(file_name), options, why);
}

bool request_page(const QString& address, const DownloadOptions& options) {
    // The body goes to /dev/null, so the only thing that matters is whether the transfer ended as
    // downloaded.
    const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fetch_into(address, fd, options) == TransferEnd::downloaded;
    close(fd);
    return ok;
}

DownloadOptions second_attempt_options(const DownloadOptions& options) {
    DownloadOptions second = options;
    second.proxy = ProxyChoice::environment;
    second.user_agent = kBrowserUserAgent;
    return second;
}

bool download_second_attempt(const QString& address, const QString& file_name,
                             const DownloadOptions& options, DownloadFailure* why) {
    const QDir tmp(tmp_folder());
    const QString part = reserve_work_file(file_name + QStringLiteral(".part"));
    if (part.isEmpty()) {
        if (why)
            *why = {DownloadProblem::unreachable, 0, QStringLiteral("work file")};
        return false;
    }
    // rename runs only after a successful download and replaces the target in one step. When
    // either step fails, the .part file is removed and the earlier file stays untouched.
    const bool ok =
        download_to_path(address, tmp.filePath(part), second_attempt_options(options), why) &&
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
    // The second attempt's result is ignored: true only says that the first download succeeded,
    // whatever the file now holds.
    if (!is_feed_file(QDir(tmp_folder()).filePath(file_name)))
        download_second_attempt(address, file_name, options);
    return true;
}
