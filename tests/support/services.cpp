/*
 * Builds the connection details of the loopback services from the environment the test script
 * sets. A missing or empty variable records a non-fatal failure and yields empty text, so its port
 * becomes 0.
 */
#include "support/services.h"

#include <gtest/gtest.h>

namespace newsvane::test {

namespace {

QString required(const char* name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        ADD_FAILURE() << name << " is not set: run the tests through scripts/test.sh, "
                      << "which starts the services they need";
    return value;
}

} // namespace

MariaDbServer mariadb_server() {
    return {QStringLiteral("127.0.0.1"), required("NEWSVANE_TEST_MYSQL_PORT").toInt(),
            required("NEWSVANE_TEST_MYSQL_USER"), required("NEWSVANE_TEST_MYSQL_PASSWORD"),
            QStringLiteral("newsvane_test")};
}

ProxyServer open_proxy() {
    // An empty user and password mark the open proxy.
    return {QStringLiteral("127.0.0.1"), required("NEWSVANE_TEST_PROXY_PORT").toInt(), {}, {}};
}

ProxyServer auth_proxy() {
    return {QStringLiteral("127.0.0.1"), required("NEWSVANE_TEST_AUTH_PROXY_PORT").toInt(),
            QStringLiteral("proxyuser"), QStringLiteral("proxypass")};
}

} // namespace newsvane::test
