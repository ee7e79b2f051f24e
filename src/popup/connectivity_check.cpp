#include "popup/connectivity_check.h"

#include "integration/processes.h"
#include "integration/reachability.h"

#include <QtConcurrent/QtConcurrentRun>

namespace newsvane {

ConnectivityCheck::ConnectivityCheck(QObject* parent) : QObject(parent) {
    timer_.setInterval(60 * 1000);
    connect(&timer_, &QTimer::timeout, this, &ConnectivityCheck::run_once);
    timer_.start();
}

ConnectivityCheck::~ConnectivityCheck() {
    check_.waitForFinished();
}

void ConnectivityCheck::run_once() {
    // One check at a time: a slow network skips a beat instead of piling up.
    if (check_.isRunning())
        return;
    check_.setFuture(QtConcurrent::run([] {
        // check_network sends 2027 or 2028 to the reader itself.
        if (check_network())
            start_hidden(QString::fromLatin1(kFetcherProgram));
    }));
}

} // namespace newsvane
