// reliability_db_locker FILE MS: takes the write lock of the SQLite database
// FILE, prints "locked", holds it for MS milliseconds and ends.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open())
        return 1;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN EXCLUSIVE")))
        return 1;
    std::puts("locked");
    std::fflush(stdout);
    QThread::msleep(QString::fromLocal8Bit(argv[2]).toULong());
    query.exec(QStringLiteral("ROLLBACK"));
    return 0;
}
