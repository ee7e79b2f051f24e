/*
 * Starts the fetcher on demand, sends the usage counter hit, and runs the relauncher. When the
 * relauncher's thread starts, the worker's single-shot timer starts, each timeout runs tick and
 * then restarts the timer, and the thread's end stops it. A tick counts running fetchers by the
 * file name of fetcher_path and starts one detached at idle priority once the network check
 * passes.
 */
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
    // The start is not checked, so the result is always true.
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
    // Allows 20 seconds for the answer and uses no proxy; a failed request is only logged at debug
    // level.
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

RelauncherWorker::RelauncherWorker(const RelauncherSettings& settings) : settings_(settings) {
    timer_.setSingleShot(true);
    timer_.setInterval(settings_.interval);
    connect(&timer_, &QTimer::timeout, this, [this] {
        tick();
        timer_.start();
    });
}

void RelauncherWorker::begin() {
    timer_.start();
}

void RelauncherWorker::end() {
    timer_.stop();
}

bool RelauncherWorker::test_network_and_start() {
    if (!check_network(settings_.ping_timeout))
        return false;
    start_detached(settings_.fetcher_path, {}, newsvane::Priority::idle);
    return true;
}

void RelauncherWorker::tick() {
    const QString name = QFileInfo(settings_.fetcher_path).fileName();
    if (count_running(name) >= 1) {
        // While a fetcher runs, only every tenth consecutive tick starts another: the counter goes
        // from 1 to 10, and since 10 > 9 the start runs and the counter resets.
        if (++tick_counter_ > 9) {
            test_network_and_start();
            tick_counter_ = 0;
        }
        return;
    }
    test_network_and_start();
    // Reset even when the network was down and nothing was started.
    tick_counter_ = 0;
}

FetcherRelauncher::FetcherRelauncher(RelauncherSettings settings) : worker_(settings) {
    thread_.setObjectName(QStringLiteral("relauncher"));
    worker_.moveToThread(&thread_);
    // Both run on the worker's thread: the timer is started and stopped there.
    QObject::connect(&thread_, &QThread::started, &worker_, &RelauncherWorker::begin);
    QObject::connect(&thread_, &QThread::finished, &worker_, &RelauncherWorker::end,
                     Qt::DirectConnection);
}

FetcherRelauncher::~FetcherRelauncher() {
    // Waits without a deadline, so destruction blocks until any tick in progress ends.
    stop();
    wait();
}

void FetcherRelauncher::start() {
    thread_.start();
}

void FetcherRelauncher::stop() {
    thread_.quit();
}

bool FetcherRelauncher::wait(QDeadlineTimer deadline) {
    return thread_.wait(deadline);
}

} // namespace newsvane
