#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reading the reply head of a download: whether the transfer may start, where the body
// starts in the file and how large the file is, or the stop reason that ends the attempt.
namespace DownloadReply {

// The number of the three characters after the head's first blank; 0 when they do not start
// with digits.
int GetResponseCode(const QByteArray &head);
// The source's client name from its Server header, cut before "[" or "(", in proper case.
QString GetServerVersion(const QByteArray &head);

struct Verdict
{
    int code = 0;
    bool accepted = false;
    // When not accepted: the stop reason and its text.
    int stopReason = 0;
    QString reason;
    // When accepted: the body's offset in the file and the file's size (-1 still unknown).
    qint64 start = 0;
    qint64 total = -1;
    // Where the body ends in the file, by its Content-Length or else the end its
    // Content-Range names; -1 when the reply names none (it ends with the file or the close).
    qint64 end = -1;
    // The connection takes the next request after this reply: HTTP/1.1 without
    // "Connection: close", or HTTP/1.0 with "Connection: Keep-Alive".
    bool keepsConnection = false;
    QString version;
};

// askedStart: the offset the request asked for (0 without a Range line); knownTotal: the
// size the download knows (-1 when it does not).
Verdict judge(const QByteArray &head, qint64 askedStart, qint64 knownTotal);

} // namespace DownloadReply
