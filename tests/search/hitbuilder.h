#pragma once

// Query hits built byte by byte for the search tests: any number of files, a trailer with the
// open data flags and our vendor's private area, the servent identifier last.

#include "wiremessages.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

struct HitFile
{
    quint32 index = 1;
    quint32 size = 1000;
    QByteArray name = "song.mp3";
    QByteArray info;
};

struct HitHost
{
    QString address = QStringLiteral("20.1.2.3");
    quint16 port = 6346;
    quint32 speed = 100;
    QByteArray servent = QByteArray(16, 'A');
    bool push = false;
    bool busy = false;
    bool uploaded = true;
    bool measured = false;
    bool web = false;
    quint32 uptime = 0;
    bool trailer = true;
};

// Rank and status the hit's flags give: busy 0/2 (3 measured), uploaded 2/0 (5 measured),
// neither 1/1.
inline QByteArray queryHit(const QByteArray &guid, const HitHost &host, const QList<HitFile> &files)
{
    QByteArray payload;
    payload += char(files.size());
    payload += WireMessages::littleEndian16(host.port);
    const quint32 ip = QHostAddress(host.address).toIPv4Address();
    payload += char(ip >> 24);
    payload += char(ip >> 16);
    payload += char(ip >> 8);
    payload += char(ip);
    payload += WireMessages::littleEndian32(host.speed);
    for (const HitFile &file : files) {
        payload += WireMessages::littleEndian32(file.index);
        payload += WireMessages::littleEndian32(file.size);
        payload += file.name;
        payload += '\0';
        payload += file.info;
        payload += '\0';
    }
    if (host.trailer) {
        payload += "CORV";
        payload += char(2);
        payload += char(host.push ? 0x01 : 0);
        payload +=
            char((host.busy ? 0x04 : 0) | (host.uploaded ? 0x08 : 0) | (host.measured ? 0x10 : 0));
        payload += char(host.web ? 0x08 : 0); // private flags
        payload += char(0);                   // revision
        payload += char(5);                   // minor
        payload += char(2);                   // major
        payload += char(0);
        payload += WireMessages::littleEndian32(host.uptime);
    }
    payload += host.servent;
    return WireMessages::header(guid, WireMessages::QueryHit, 7, 0, qint32(payload.size())) +
           payload;
}
