#pragma once

#include "soundplayer.h"

// Plays nothing: appends one line per request to a file ("play FILE" or "beep"), so that a
// test can read what a program, even one in another process, asked for.
class RecordingPlayer : public SoundPlayer
{
public:
    explicit RecordingPlayer(const QString &recordFile);

    void play(const QString &file) override;
    bool isPlaying() const override { return false; }
    void beep() override;

private:
    void append(const QString &line);

    QString m_recordFile;
};
