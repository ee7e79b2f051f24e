#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

namespace newsvane {

// While the pop-up stays open: every 60 seconds the reachability hosts are
// tested on a pool thread (the window never blocks on the network). When one
// answers, the reader hears message 2027 and a fetcher starts; otherwise the
// reader hears 2028. A check still running when this object goes away is
// waited for.
class ConnectivityCheck : public QObject {
    Q_OBJECT
  public:
    explicit ConnectivityCheck(QObject* parent = nullptr);
    ~ConnectivityCheck() override;

  private:
    void run_once();

    QTimer timer_;
    QFutureWatcher<void> check_;
};

} // namespace newsvane
