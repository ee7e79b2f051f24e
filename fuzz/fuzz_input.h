#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

// The fuzzer's input as a file, for the readers that take a path: one work file
// per fuzzing process, rewritten for every input.
inline QString input_as_file(const uint8_t* data, size_t size, const char* suffix) {
    const QString path = QDir::tempPath() + QStringLiteral("/newsvane-fuzz-%1-%2")
                                                .arg(QCoreApplication::applicationPid())
                                                .arg(QLatin1String(suffix));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    return path;
}

inline QString input_as_text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
