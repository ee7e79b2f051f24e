// Records its start in $NEWSVANE_HOME/tmp/vanemsg-started and ends.
#include <QByteArray>
#include <QDir>
#include <QFile>

int main() {
    const QString home = QString::fromLocal8Bit(qgetenv("NEWSVANE_HOME"));
    QFile marker(QDir(home).filePath(QStringLiteral("tmp/vanemsg-started")));
    // Exits 1 when the marker cannot be opened; appending leaves one line per start, so repeated
    // starts can be counted.
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Append))
        return 1;
    marker.write("started\n");
    return 0;
}
