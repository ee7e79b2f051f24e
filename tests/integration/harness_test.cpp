// Smoke tests of the test harness itself: the HTTP server, MariaDB, the proxies
// and the way failures print Qt values.
#include "support/http_server.h"
#include "support/services.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

using namespace newsvane::test;

TEST(Harness, HttpServerServesStandardRoutes) {
    HttpServer server;
    server.start();
    // The client talks to the server over loopback on the port the server picked.
    httplib::Client client("127.0.0.1", server.port());
    auto fixture = client.Get("/fixtures/support/smoke.xml");
    ASSERT_TRUE(fixture);
    EXPECT_EQ(fixture->status, 200);
    EXPECT_NE(fixture->body.find("Smoke"), std::string::npos);

    EXPECT_EQ(client.Get("/fixtures/none.xml")->status, 404);
    // /status/N answers with status N; /redirect/N answers 302 and, with redirects followed, ends
    // at a body of "arrived".
    EXPECT_EQ(client.Get("/status/503")->status, 503);
    EXPECT_EQ(client.Get("/redirect/2")->status, 302);
    client.set_follow_location(true);
    EXPECT_EQ(client.Get("/redirect/3")->body, "arrived");

    EXPECT_EQ(client.Get("/auth/support/smoke.xml")->status, 401);
    // The /auth/ routes answer 401 until the request carries the server's basic-auth user and
    // password.
    client.set_basic_auth(HttpServer::kAuthUser, HttpServer::kAuthPassword);
    EXPECT_EQ(client.Get("/auth/support/smoke.xml")->status, 200);
    EXPECT_EQ(client.Get("/slow/50")->body, "slow");
}

TEST(Harness, MariaDbServerAnswers) {
    const MariaDbServer db = mariadb_server();
    auto conn = QSqlDatabase::addDatabase("QMYSQL", "harness");
    conn.setHostName(db.host);
    conn.setPort(db.port);
    conn.setUserName(db.user);
    conn.setPassword(db.password);
    conn.setDatabaseName(db.database);
    ASSERT_TRUE(conn.open()) << conn.lastError().text().toStdString();
    QSqlQuery q(conn);
    // Non-ASCII text making a round trip through the server shows the connection's character set
    // keeps it.
    ASSERT_TRUE(q.exec("SELECT 'zażółć' AS liczba"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QString("zażółć"));
}

TEST(Harness, ProxiesForwardToLoopback) {
    HttpServer server;
    server.start();
    // The open proxy forwards to the loopback server without credentials.
    const ProxyServer open = open_proxy();
    httplib::Client direct("127.0.0.1", server.port());
    direct.set_proxy(open.host.toStdString(), open.port);
    auto res = direct.Get("/fixtures/support/smoke.xml");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    const ProxyServer locked = auth_proxy();
    httplib::Client client("127.0.0.1", server.port());
    client.set_proxy(locked.host.toStdString(), locked.port);
    // The locked proxy answers 407 until proxy basic auth is set with its user and password.
    EXPECT_EQ(client.Get("/status/200")->status, 407);
    client.set_proxy_basic_auth(locked.user.toStdString(), locked.password.toStdString());
    EXPECT_EQ(client.Get("/status/200")->status, 200);
}

// A failed comparison shows Qt values as text, not as the bytes of the object.
TEST(Harness, QtValuesPrintAsText) {
    using ::testing::PrintToString;
    // Quotes and newlines are escaped as in C string literals, and non-ASCII letters are printed
    // as they are.
    EXPECT_EQ(PrintToString(QString::fromUtf8("Zażółć \"x\"\n")), "\"Zażółć \\\"x\\\"\\n\"");
    EXPECT_EQ(PrintToString(QStringList{"a", QString::fromUtf8("łódź")}), "{ \"a\", \"łódź\" }");
    // A byte array gets a b prefix, and bytes outside printable ASCII are shown as \x with two
    // upper-case hex digits.
    EXPECT_EQ(PrintToString(QByteArray("ab\x01\xc5\x82")), "b\"ab\\x01\\xC5\\x82\"");
    const QDateTime utc(QDate(2005, 7, 31), QTime(12, 29, 29), Qt::UTC);
    EXPECT_EQ(PrintToString(utc), "2005-07-31T12:29:29.000Z (UTC)");
    // An offset of 7200 seconds shows as +02:00, moving 12:29:29 UTC to 14:29:29.
    EXPECT_EQ(PrintToString(utc.toOffsetFromUtc(7200)),
              "2005-07-31T14:29:29.000+02:00 (fixed offset)");
    EXPECT_EQ(PrintToString(QDateTime()), "QDateTime(invalid)");
    EXPECT_EQ(PrintToString(QVariant(5)), "QVariant(int, 5)");
    EXPECT_EQ(PrintToString(QVariant(QStringLiteral("5"))), "QVariant(QString, \"5\")");
    // A QVariant holding a type but no value prints the type name and null.
    EXPECT_EQ(PrintToString(QVariant(QMetaType::fromType<int>())), "QVariant(int, null)");
    EXPECT_EQ(PrintToString(QVariant()), "QVariant(invalid)");
}
