#include "storage/relauncher.h"

#include "feeds/download.h"
#include "integration/folders.h"
#include "integration/log.h"
#include "integration/server_addresses.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace newsvane {

namespace {

QString fetcher_in_program_folder() {
    return QDir(program_folder()).filePath(QString::fromLatin1(kFetcherProgram));
}

} // namespace

bool start_fetcher() {
    start_hidden(QString::fromLatin1(kFetcherProgram));
    return true;
}

void send_counter_hit(const QString& installation_id) {
    const QString page = server_address(ServerAddress::UsageCounter);
    if (page.isEmpty())
        return;
    QUrl url(page);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("id"), installation_id);
    url.setQuery(query);
    DownloadOptions options;
    options.read_timeout = std::chrono::milliseconds(20000);
    options.proxy = ProxyChoice::direct;
    if (!request_page(url.toString(QUrl::FullyEncoded), options))
        qCDebug(lcStorage) << "counter request failed";
}

RelauncherSettings default_relauncher_settings() {
    RelauncherSettings settings;
    settings.fetcher_path = fetcher_in_program_folder();
    return settings;
}

FetcherRelauncher::FetcherRelauncher(RelauncherSettings settings)
    : settings_(std::move(settings)) {}

FetcherRelauncher::~FetcherRelauncher() {
    stop();
    wait();
}

void FetcherRelauncher::stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

bool FetcherRelauncher::stopping() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

void FetcherRelauncher::run() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, settings_.interval, [this] { return stop_; });
            if (stop_)
                return;
        }
        tick();
    }
}

bool FetcherRelauncher::test_network_and_start() {
    if (!check_network(settings_.ping_timeout))
        return false;
    start_detached(settings_.fetcher_path, {}, newsvane::Priority::idle);
    return true;
}

void FetcherRelauncher::tick() {
    const QString name = QFileInfo(settings_.fetcher_path).fileName();
    if (count_running(name) >= 1) {
        if (++tick_counter_ > 9) {
            test_network_and_start();
            tick_counter_ = 0;
        }
        return;
    }
    test_network_and_start();
    tick_counter_ = 0;
}

FetcherRelauncher* start_relauncher(RelauncherSettings settings) {
    auto* thread = new FetcherRelauncher(std::move(settings));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

void stop_relauncher(FetcherRelauncher* thread) {
    if (thread)
        thread->stop();
}

} // namespace newsvane
