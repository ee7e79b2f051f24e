/*
 * Keeps the system's view of the network in one atomic flag. SystemNetworkWatch loads a Qt network
 * information back end, writes each reachability it reports into the flag and emits came_back on a
 * change from offline to online. system_network_online only reads the flag, so any thread may call
 * it.
 */
#include "integration/system_network.h"

#include "integration/log.h"

#include <atomic>

namespace newsvane {

namespace {

// Starts true, so the network counts as up before the first answer.
std::atomic<bool> online_flag = true;

// NetworkManager first (Qt's default on Linux), then any other back end Qt has.
QNetworkInformation* load_back_end() {
    // A back end that is already loaded is reused rather than loaded again.
    if (QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend())
        return QNetworkInformation::instance();
    // Each remaining back end is tried in Qt's order, and the first one that loads is used.
    for (const QString& name : QNetworkInformation::availableBackends()) {
        if (QNetworkInformation::loadBackendByName(name))
            return QNetworkInformation::instance();
    }
    return nullptr;
}

} // namespace

bool counts_as_online(QNetworkInformation::Reachability reachability) {
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return true;
    }
    // Any value outside the listed cases counts as online.
    return true;
}

bool system_network_online() {
    return online_flag;
}

SystemNetworkWatch::SystemNetworkWatch(QObject* parent) : QObject(parent) {
    QNetworkInformation* info = load_back_end();
    if (!info) {
        qCDebug(lcIntegration) << "no network information back end: the network counts as up";
        // Unknown counts as online, so came_back is emitted only if the flag had been set false
        // before.
        take_reachability(QNetworkInformation::Reachability::Unknown);
        return;
    }
    take_reachability(info->reachability());
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            &SystemNetworkWatch::take_reachability);
}

void SystemNetworkWatch::take_reachability(QNetworkInformation::Reachability reachability) {
    const bool online = counts_as_online(reachability);
    // exchange reads the old state and stores the new one in a single step, so each change from
    // offline to online emits came_back once.
    const bool was_online = online_flag.exchange(online);
    if (online && !was_online)
        emit came_back();
}

} // namespace newsvane
