#pragma once

// What the fuzz targets share: the application object the network classes need, a scratch
// folder, and bytes handed over in pieces the way a socket delivers them.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace FuzzInput {

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// A folder that lives as long as the process; in memory where the system offers it, since
// the targets save files on every run.
inline const QTemporaryDir &scratch()
{
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/corvfuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/corvfuzz-XXXXXX"));
    return dir;
}

// A broken rule: the input that broke it is the reproducer, so stop loudly.
inline void require(bool holds, const char *rule)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz rule broken: %s\n", rule);
    std::abort();
}

inline QString scratchFile(const char *name)
{
    return scratch().filePath(QString::fromLatin1(name));
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                file.write(bytes) == bytes.size(),
            "the scratch file is written");
}

// The file's bytes; empty when it is missing.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes cut into pieces of the size (at least 1) and handed to feed one by one; feed
// returns false to stop early.
inline void inPieces(const QByteArray &bytes, qsizetype pieceSize,
                     const std::function<bool(const QByteArray &piece)> &feed)
{
    pieceSize = std::max<qsizetype>(1, pieceSize);
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        if (!feed(bytes.mid(at, pieceSize)))
            return;
    }
}

// The input after its first byte, which a target may use to choose how it runs.
inline QByteArray afterFirst(const uint8_t *data, size_t size)
{
    return size < 2 ? QByteArray()
                    : QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
}

inline QByteArray whole(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace FuzzInput
