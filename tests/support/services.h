#pragma once

#include <QString>

// Connection details of the services the test command starts on loopback: a
// throwaway MariaDB server and two tinyproxy proxies (one open, one asking for
// basic credentials). The test command passes them in the environment.
namespace newsvane::test {

struct MariaDbServer {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString database; // a database created for the tests
};

struct ProxyServer {
    QString host;
    int port = 0;
    QString user; // empty for the open proxy
    QString password;
};

// Fail the calling test (never skip) when the service is not configured.
MariaDbServer mariadb_server();
ProxyServer open_proxy();
ProxyServer auth_proxy();

} // namespace newsvane::test
