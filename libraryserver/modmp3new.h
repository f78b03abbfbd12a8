#pragma once

#include <QString>

class QIODevice;

// Describes an MP3 file from its first MPEG audio frame header and, for variable bit
// rate files, the Xing header that follows it: "128kbps 44kHz 4:10", "170kvps 44kHz
// 3:55", "VBR 44kHz -:--"; without play time "128kbps 44kHz". A file without an
// acceptable header gives an empty text; one whose rates cannot be told, "Unknown".
// The play time of a file with a frame count (Xing or VBRI) is its frames' samples over
// the sample rate; otherwise its bytes over the bit rate.
class modMP3New
{
public:
    static constexpr qint64 MinimumFileLength = 8192;
    // The description of a file whose rates cannot be told.
    static QString unknown() { return QStringLiteral("Unknown"); }

    QString GetMP3Info(const QString &path, bool withPlayTime);
    // The same for an open, readable and seekable device holding the whole file.
    QString describe(QIODevice &device, bool withPlayTime);

private:
    // The accepted frame header (0 when there is none) and its 1-based byte position.
    // Also reads the Xing or VBRI frame count that may follow the header.
    quint32 ReadFrameHeader(QIODevice &device, qint64 &headerPosition);
    void readXing(QIODevice &device, qint64 headerPosition);
    QString text(bool withPlayTime) const;

    qint64 m_frameCount = 0;     // of a Xing header
    qint64 m_vbriFrameCount = 0; // of a VBRI header
    qint32 m_sampleRate = 0;
    qint64 m_playSeconds = 0;
    qint64 m_fileLength = 0;
    qint16 m_mpegVersion = 0;
    qint16 m_mpegLayer = 0;
    qint32 m_bitRate = 0;
    bool m_isVBR = false;
};
