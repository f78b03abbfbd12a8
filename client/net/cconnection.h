#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The record of one messaging connection, owned by the connection manager: its state, what
// the neighbour told about itself and the figures shown in the hosts list.
class cConnection
{
public:
    // Status codes.
    static constexpr int StatusConnected = 0;
    static constexpr int StatusHandshaking = 1;
    static constexpr int StatusConnecting = 2;
    static constexpr int StatusClosed = 3;
    static constexpr int StatusRefused = 4;
    static constexpr int StatusTimedOut = 5;
    // Type codes.
    static constexpr int TypeIncoming = 0;
    static constexpr int TypeOutgoing = 1;
    static constexpr int TypeManual = 2;
    static constexpr int TypeHostProvider = 3;
    static constexpr int TypeFileLister = 4;
    static constexpr int TypeHelper = 5;
    // Message counters: sent, received, dropped, bad, dead.
    static constexpr int MessageCounters = 5;
    // Bandwidth figures: in, total, out (bytes per millisecond).
    static constexpr int BandwidthFigures = 3;

    bool connActiveCSocket = false;
    qint32 connLocationID = 0;
    QString connLocationName;
    qint16 connSocketNumber = -1;
    qint32 connStatus = StatusConnecting;
    qint32 connType = TypeOutgoing;
    qint32 connHits = 0;
    qint32 connHosts = 0;
    QString connConnectionAddy;
    QString connShared;
    QString connKey;
    double connUptime = 0.0;
    bool mBWProblem = false;
    qint16 connRemoveMe = 0;
    qint32 connSelected = 0;

    // A pong that arrived here added a new host to the host cache.
    void NewHost() { ++connHosts; }

    // Indexes outside the ranges are ignored; reads give 0 or an empty text.
    qint32 getMessage(int messageType) const;
    void setMessage(int messageType, qint32 newValue);
    float getBW(int bwType) const;
    void setBW(int bwType, float newValue);
    QString getBWString(int bwType) const;

private:
    std::array<qint32, MessageCounters> m_messages{};
    std::array<float, BandwidthFigures> m_bandwidth{};
};
