// Helpers of the library server tests: files of known sizes, MP3s from lame, and a
// corvdb reached through the client proxy.
#pragma once

#include "cfiledbinterface.h"
#include "cfiledbproxy.h"
#include "tonemp3.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

namespace LibraryFixture {

inline bool writeFile(const QString &path, qint64 size, char fill = 'x')
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QByteArray(size, fill)) == size;
}

// An MPEG-1 layer III frame header (128 kbit/s, 44.1 kHz) at the first byte of a file
// of size bytes: described as "128kbps 44kHz" and a play time from its length.
inline bool writeMp3Frame(const QString &path, qint64 size)
{
    QByteArray bytes("\xFF\xFB\x90\x00", 4);
    bytes.resize(size, '\0');
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Three seconds of tones at 128 kbit/s; empty when python3 or lame failed.
inline QString makeMp3(const QString &path)
{
    const QString wav = path + QStringLiteral(".wav");
    const QString made =
        ToneMp3::writeTonesWav(wav, 3)
            ? ToneMp3::encode(wav, path, {QStringLiteral("-b"), QStringLiteral("128")})
            : QString();
    QFile::remove(wav);
    return made;
}

inline QString canonical(const QString &directory)
{
    return QDir(directory).canonicalPath() + QLatin1Char('/');
}

// The hit record as the wire knows it, built byte by byte.
inline QByteArray hitRecord(quint32 row, quint32 size, const QByteArray &name,
                            const QByteArray &description)
{
    QByteArray record(8, '\0');
    qToLittleEndian(row, record.data());
    qToLittleEndian(size, record.data() + 4);
    return record + name + '\0' + description + '\0';
}

struct Record
{
    quint32 row = 0;
    quint32 size = 0;
    QByteArray name;
    QByteArray description;
};

// Splits the joined records of a SearchHit; nothing when they do not parse.
inline std::optional<QList<Record>> parseRecords(const QByteArray &hits)
{
    QList<Record> records;
    qsizetype at = 0;
    while (at < hits.size()) {
        if (hits.size() - at < 10)
            return std::nullopt;
        Record record;
        record.row = qFromLittleEndian<quint32>(hits.constData() + at);
        record.size = qFromLittleEndian<quint32>(hits.constData() + at + 4);
        const qsizetype nameEnd = hits.indexOf('\0', at + 8);
        const qsizetype end = nameEnd < 0 ? -1 : hits.indexOf('\0', nameEnd + 1);
        if (end < 0)
            return std::nullopt;
        record.name = hits.mid(at + 8, nameEnd - at - 8);
        record.description = hits.mid(nameEnd + 1, end - nameEnd - 1);
        records.append(record);
        at = end + 1;
    }
    return records;
}

// Sets the share settings as the client does before a scan, starts it and waits for its
// ScanDone; the count, or -1 when none came.
inline int scan(cFileDBProxy &proxy, const QStringList &directories,
                const QString &extensions = QStringLiteral("mp3;txt;doc"), bool scanAll = false,
                int timeoutMs = 30000)
{
    cFileDBInterface *db = proxy.fileDB();
    db->ClearDirectories().waitForFinished();
    db->setScanAll(scanAll);
    db->setFileExtensions(extensions);
    for (const QString &directory : directories)
        db->AddDirectory(directory).waitForFinished();
    QSignalSpy done(&proxy, &cFileDBProxy::ScanDone);
    db->startScanning().waitForFinished();
    if (!done.wait(timeoutMs))
        return -1;
    return done.constFirst().at(0).toInt();
}

inline std::optional<cFile> item(cFileDBInterface *db, int row)
{
    QDBusPendingReply<bool, cFile> reply = db->Item(row);
    reply.waitForFinished();
    if (!reply.isValid() || !reply.argumentAt<0>())
        return std::nullopt;
    return reply.argumentAt<1>();
}

inline std::optional<cFile> itemNamed(cFileDBInterface *db, const QString &name)
{
    return item(db, db->GetFileIDByName(name).value());
}

} // namespace LibraryFixture
