#pragma once

#include <QString>

#include <array>
#include <optional>

class cConnectionManager;
class cSocket;
class cStat;

// The message breakdown of one messaging socket or of the whole client, as the socket
// statistics window shows it: 41 value texts and a title. A snapshot; calling again
// refreshes it.
struct SocketStatistics
{
    static constexpr int Rows = 41;
    static const QString DefaultTitle;

    std::array<QString, Rows> values;
    QString title;

    // A socket whose list key names no connection (an upload or download took the slot)
    // shows under the default title.
    static SocketStatistics ofSocket(const cSocket &socket, const cConnectionManager &connections,
                                     quint32 now);
    static SocketStatistics ofAll(const cStat &stat, quint32 startTickCount, quint32 now);
};
