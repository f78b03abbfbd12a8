#include "recordingplayer.h"

#include <QFile>

RecordingPlayer::RecordingPlayer(const QString &recordFile) : m_recordFile(recordFile) {}

void RecordingPlayer::play(const QString &file)
{
    append(QStringLiteral("play ") + file);
}

void RecordingPlayer::beep()
{
    append(QStringLiteral("beep"));
}

void RecordingPlayer::append(const QString &line)
{
    // Opened for each line, so that several processes can share one record.
    QFile out(m_recordFile);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append))
        out.write((line + QLatin1Char('\n')).toUtf8());
}
