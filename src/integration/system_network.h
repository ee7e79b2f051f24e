#pragma once

#include <QNetworkInformation>
#include <QObject>

// What the system says about the network, for an installation without
// reachability hosts (sys.ini serwer/ping1 and ping2 both empty). The answer
// comes from Qt's network information (NetworkManager, else GLib), read on
// the thread of the program's window; other threads (the fetcher relauncher)
// see the last answer through system_network_online().
namespace newsvane {

// Disconnected and local-only networks are offline; an unknown state, a
// site network and the internet count as online.
bool counts_as_online(QNetworkInformation::Reachability reachability);

// The last answer the system gave (true until one is read, and when the
// system has no network information back end). Safe from any thread.
bool system_network_online();

// Loads the system's back end on the thread this object lives on, records its
// answer and follows its changes. Without a back end the network counts as
// online.
class SystemNetworkWatch : public QObject {
    Q_OBJECT
  public:
    explicit SystemNetworkWatch(QObject* parent = nullptr);

    // Records a new state (the back end's signal calls it; so can a test).
    void take_reachability(QNetworkInformation::Reachability reachability);

  signals:
    // The network came back after the system had reported it offline.
    void came_back();
};

} // namespace newsvane
