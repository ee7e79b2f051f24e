#include "popup/connectivity_check.h"

#include "integration/processes.h"
#include "integration/reachability.h"

#include <QThread>

namespace newsvane {

ConnectivityCheck::ConnectivityCheck(QObject* parent) : QObject(parent) {
    timer_.setInterval(60 * 1000);
    connect(&timer_, &QTimer::timeout, this, &ConnectivityCheck::run_once);
    timer_.start();
}

void ConnectivityCheck::run_once() {
    if (running_)
        return;
    running_ = true;
    QThread* worker = QThread::create([] {
        // check_network sends 2027 or 2028 to the reader itself.
        if (check_network())
            start_hidden(QString::fromLatin1(kFetcherProgram));
    });
    connect(worker, &QThread::finished, this, [this] { running_ = false; });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

} // namespace newsvane
