#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

class cStat;

// The statistics screen as texts: value label index to caption, filled once a second from the
// statistics object. Each per-second rate compares a count with the number its count label
// was last written with, kept here beside the text: a label never written has none, and a
// size written with a unit (" KB", " MB") has none either, so its rates stay as they were.
class StatsScreen
{
public:
    static constexpr int Labels = 90;
    // Fixed sizes of the message kinds in the byte view.
    static constexpr qint64 PingBytes = 23;
    static constexpr qint64 PongBytes = 37;
    static constexpr qint64 PushBytes = 49;
    static constexpr int ReportedSpeed = 6;

    // What the screen shows of the other parts, read at the update.
    struct Figures
    {
        qint64 searchesBlocked = 0;
        qint64 virusBlocked = 0;
        qint32 hostCacheCount = 0;
        double hostCacheFiles = 0;
        double hostCacheMB = 0;
        quint32 startTickCount = 0;
    };

    StatsScreen();

    // Labels 13, 76 and 77 do not exist.
    static bool exists(int index);
    QString text(int index) const;
    bool showBytes() const { return m_showBytes; }

    void UpdateStatsScreen(const cStat &stat, const Figures &figures, quint32 now);
    void ChangeBytesMessageDisplay(bool showBytes, const cStat &stat);
    // "Reported Speed" has one writer: the start-up, the options and the upload manager.
    void setReportedSpeed(const QString &text) { write(ReportedSpeed, text); }

    // The size of the network's shared files, from megabytes.
    static QString networkSizeText(double megabytes);

private:
    struct Row;
    void write(int index, const QString &text, std::optional<double> shown = std::nullopt);
    void writeCount(int index, double value);
    // Size format by FileSizeDisplay; false (nothing written) outside its range.
    void writeSize(int index, double bytes);
    // Nothing is written for a zero total.
    void writeShare(int index, double part, double total);
    // (value - shown value of countIndex) / divisor; nothing for a divisor of 0 or no shown
    // value.
    void writeRate(int index, double value, int countIndex, double divisor);
    void writeSpeedRate(int index, double value, int countIndex, double milliseconds);
    void writeMessages(const cStat &stat, std::optional<qint64> seconds, bool resetRates);

    std::array<QString, Labels> m_texts;
    std::array<std::optional<double>, Labels> m_shown;
    bool m_showBytes = false;
    quint32 m_lastScreenTick = 0;
};
