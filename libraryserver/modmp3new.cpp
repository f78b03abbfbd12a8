#include "modmp3new.h"

#include "heldfolder.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

constexpr qint64 ChunkSize = 64 * 1024;
constexpr qint64 XingWindow = 54;
constexpr qint64 XingLastStart = 40; // a tag starting later in the window is not looked for

// Indexed by the two version bits and the two layer bits of the header.
constexpr std::array<qint16, 4> VersionCodes = {25, 0, 2, 1};
constexpr std::array<qint16, 4> LayerCodes = {0, 3, 2, 1};

using RateTable = std::array<qint32, 16>;
constexpr RateTable SampleRatesV1 = {44100, 48000, 32000, 0};
constexpr RateTable SampleRatesV2 = {22050, 24000, 16000, 0};
constexpr RateTable SampleRatesV25 = {11025, 12000, 8000, 0};

// kbit/s by bit-rate index; MPEG-1 per layer, and the lower sampling frequencies of
// MPEG-2 and 2.5 (one table for layer I, one shared by layers II and III).
constexpr RateTable BitRatesV1L1 = {0,   32,  64,  96,  128, 160, 192, 224,
                                    256, 288, 320, 352, 384, 416, 448, 0};
constexpr RateTable BitRatesV1L2 = {0,   32,  48,  56,  64,  80,  96,  112,
                                    128, 160, 192, 224, 256, 320, 384, 0};
constexpr RateTable BitRatesV1L3 = {0,   32,  40,  48,  56,  64,  80,  96,
                                    112, 128, 160, 192, 224, 256, 320, 0};
constexpr RateTable BitRatesV2L1 = {0,   32,  48,  56,  64,  80,  96,  112,
                                    128, 144, 160, 176, 192, 224, 256, 0};
constexpr RateTable BitRatesV2L23 = {0,  8,  16, 24,  32,  40,  48,  56,
                                     64, 80, 96, 112, 128, 144, 160, 0};

bool isCandidate(quint8 first, quint8 second)
{
    return first == 0xFF && second >= 0xE2 && second <= 0xFE;
}

bool isAccepted(quint32 header)
{
    const quint32 bitRateIndex = (header >> 12) & 0xF;
    const quint32 layerBits = (header >> 17) & 0x3;
    const quint32 versionBits = (header >> 19) & 0x3;
    return bitRateIndex != 0xF && layerBits != 0 && versionBits != 1;
}

// A Fraunhofer VBRI header sits 32 bytes after the frame header; its frame count follows
// the tag and 10 bytes of version, delay, quality and byte count.
constexpr qint64 VbriOffset = 32;
constexpr qint64 VbriFramesOffset = 14;

qint64 samplesPerFrame(qint16 version, qint16 layer)
{
    if (layer == 1)
        return 384;
    if (layer == 3 && version != 1)
        return 576;
    return 1152;
}

// Bytes per frame = bit rate x samples per frame / 8 / sample rate; the divisor turns
// the average frame length back into kbit/s.
double xingDivisor(qint16 version, qint16 layer)
{
    return double(samplesPerFrame(version, layer)) * 1000.0 / 8.0;
}

// numerator / denominator rounded to the nearest whole number, halves to the even one.
qint64 divideRoundingHalfEven(qint64 numerator, qint64 denominator)
{
    const qint64 quotient = numerator / denominator;
    const qint64 twiceRemainder = 2 * (numerator % denominator);
    if (twiceRemainder > denominator || (twiceRemainder == denominator && (quotient & 1)))
        return quotient + 1;
    return quotient;
}

qint64 bigEndian32(const quint8 *bytes)
{
    return qint64(bytes[0]) << 24 | qint64(bytes[1]) << 16 | qint64(bytes[2]) << 8 |
           qint64(bytes[3]);
}

const RateTable *bitRateTable(qint16 version, qint16 layer)
{
    if (version == 1) {
        switch (layer) {
        case 1:
            return &BitRatesV1L1;
        case 2:
            return &BitRatesV1L2;
        case 3:
            return &BitRatesV1L3;
        }
        return nullptr;
    }
    if (version == 2 || version == 25) {
        if (layer == 1)
            return &BitRatesV2L1;
        if (layer == 2 || layer == 3)
            return &BitRatesV2L23;
    }
    return nullptr;
}

const RateTable *sampleRateTable(qint16 version)
{
    switch (version) {
    case 1:
        return &SampleRatesV1;
    case 2:
        return &SampleRatesV2;
    case 25:
        return &SampleRatesV25;
    }
    return nullptr;
}

} // namespace

QString modMP3New::GetMP3Info(const QString &path, bool withPlayTime)
{
    // A download's temporary file in the data folder is read through the folder held open.
    const QString reachable = HeldFolder::reachablePath(path);
    // Opening a pipe waits for a writer and a device may never end: only files are read.
    if (!QFileInfo(reachable).isFile())
        return {};
    QFile file(reachable);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return describe(file, withPlayTime);
}

QString modMP3New::describe(QIODevice &device, bool withPlayTime)
{
    *this = modMP3New();
    qint64 headerPosition = 0;
    const quint32 header = ReadFrameHeader(device, headerPosition);
    if (headerPosition == 0)
        return {};

    m_mpegVersion = VersionCodes[(header >> 19) & 0x3];
    m_mpegLayer = LayerCodes[(header >> 17) & 0x3];
    const RateTable *sampleRates = sampleRateTable(m_mpegVersion);
    const RateTable *bitRates = bitRateTable(m_mpegVersion, m_mpegLayer);
    if (!sampleRates || !bitRates)
        return {};
    m_sampleRate = (*sampleRates)[(header >> 10) & 0x3];

    const qint64 audioBytes = m_fileLength - headerPosition;
    if (m_isVBR && m_frameCount > 0) {
        const double average = double(audioBytes) / double(m_frameCount) * m_sampleRate /
                               xingDivisor(m_mpegVersion, m_mpegLayer);
        if (average > 32767.0) // the rate is a 16-bit number
            return unknown();
        m_bitRate = qint32(average);
    } else {
        m_bitRate = (*bitRates)[(header >> 12) & 0xF];
    }
    // The average rate is shown cut to whole kbit/s: the time of a file that counts its
    // frames comes from the count instead.
    const qint64 frames = m_frameCount > 0 ? m_frameCount : m_vbriFrameCount;
    if (m_bitRate > 0 && frames > 0 && m_sampleRate > 0)
        m_playSeconds = frames * samplesPerFrame(m_mpegVersion, m_mpegLayer) / m_sampleRate;
    else if (m_bitRate > 0)
        m_playSeconds = divideRoundingHalfEven(audioBytes * 8, m_bitRate) / 1000;
    return text(withPlayTime);
}

QString modMP3New::text(bool withPlayTime) const
{
    QString rate;
    QString time;
    if (m_isVBR && m_frameCount == 0) {
        rate = QStringLiteral("VBR");
        time = QStringLiteral("-:--");
    } else {
        rate =
            QString::number(m_bitRate) + (m_isVBR ? QLatin1String("kvps") : QLatin1String("kbps"));
        const qint64 minutes = m_playSeconds / 60;
        const qint64 rest = m_playSeconds - minutes * 60;
        time = QString::number(minutes) + (rest >= 10 ? QLatin1String(":") : QLatin1String(":0")) +
               QString::number(rest);
    }
    if (m_sampleRate == 0 || m_bitRate == 0)
        return unknown();
    QString description =
        rate + QLatin1Char(' ') + QString::number(m_sampleRate / 1000) + QLatin1String("kHz");
    if (withPlayTime)
        description += QLatin1Char(' ') + time;
    return description;
}

quint32 modMP3New::ReadFrameHeader(QIODevice &device, qint64 &headerPosition)
{
    headerPosition = 0;
    m_fileLength = device.size();
    if (m_fileLength < MinimumFileLength || !device.seek(0))
        return 0;

    const QByteArray lead = device.read(10);
    qint64 position = 0; // of the window's first byte, from 0
    if (lead.size() == 10 && lead.startsWith("ID3")) {
        const auto sizeByte = [&](int i) { return qint64(quint8(lead.at(i)) & 0x7F); };
        position = (sizeByte(6) << 21 | sizeByte(7) << 14 | sizeByte(8) << 7 | sizeByte(9)) + 10;
    }
    if (position >= m_fileLength || !device.seek(position))
        return 0;

    QByteArray buffer;
    qint64 bufferStart = position;
    for (;;) {
        if (position + 4 > bufferStart + buffer.size()) {
            buffer.remove(0, position - bufferStart);
            bufferStart = position;
            const QByteArray more = device.read(ChunkSize);
            if (more.isEmpty())
                return 0;
            buffer += more;
            continue;
        }
        const auto *window =
            reinterpret_cast<const quint8 *>(buffer.constData() + (position - bufferStart));
        if (isCandidate(window[0], window[1])) {
            const quint32 header = quint32(window[0]) << 24 | quint32(window[1]) << 16 |
                                   quint32(window[2]) << 8 | quint32(window[3]);
            if (isAccepted(header)) {
                headerPosition = position + 1;
                readXing(device, position + 4);
                return header;
            }
        }
        ++position;
    }
}

void modMP3New::readXing(QIODevice &device, qint64 start)
{
    if (!device.seek(start))
        return;
    QByteArray window = device.read(XingWindow);
    window.resize(XingWindow, '\0'); // past the end of the file reads as zeros
    const auto *bytes = reinterpret_cast<const quint8 *>(window.constData());
    for (qint64 s = 0; s < XingLastStart; ++s) {
        if (window.mid(s, 4) != "Xing")
            continue;
        m_frameCount = bigEndian32(bytes + s + 8);
        m_isVBR = true;
    }
    if (window.mid(VbriOffset, 4) == "VBRI")
        m_vbriFrameCount = bigEndian32(bytes + VbriOffset + VbriFramesOffset);
}
