// MP3 files made at test time: tones written as a WAV file by python3, encoded by lame.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace ToneMp3 {

// seconds of tones at 44.1 kHz, 16 bits, on one or two channels, written to path; false when
// python3 failed. One second is worked out and repeated.
inline bool writeTonesWav(const QString &path, int seconds, int channels = 2)
{
    const QString script =
        QStringLiteral("import math, struct, sys, wave\n"
                       "channels = int(sys.argv[3])\n"
                       "w = wave.open(sys.argv[1], 'wb')\n"
                       "w.setnchannels(channels); w.setsampwidth(2); w.setframerate(44100)\n"
                       "second = bytearray()\n"
                       "for i in range(44100):\n"
                       "    t = i / 44100.0\n"
                       "    l = int(9000 * math.sin(2 * math.pi * 440 * t) + 4000 * math.sin(2 * "
                       "math.pi * 3520 * t))\n"
                       "    r = int(9000 * math.sin(2 * math.pi * 660 * t + (i % 97) / 50.0))\n"
                       "    second += struct.pack('<hh', l, r) if channels == 2 else "
                       "struct.pack('<h', (l + r) // 2)\n"
                       "for _ in range(int(sys.argv[2])):\n"
                       "    w.writeframes(bytes(second))\n"
                       "w.close()\n");
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path,
                                             QString::number(seconds), QString::number(channels)});
    return python.waitForFinished(120000) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

// The WAV file encoded by lame with options into path; the path, or empty when lame failed.
inline QString encode(const QString &wav, const QString &path, const QStringList &options)
{
    QProcess lame;
    lame.setProcessChannelMode(QProcess::ForwardedChannels);
    lame.start(QStringLiteral("lame"),
               QStringList{QStringLiteral("--quiet")} + options + QStringList{wav, path});
    const bool encoded = lame.waitForFinished(120000) &&
                         lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0;
    return encoded ? path : QString();
}

} // namespace ToneMp3
