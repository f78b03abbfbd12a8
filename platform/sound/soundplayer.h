#pragma once

#include <QString>

// One way of making sounds. The desktop plays them through Qt Multimedia; tests record the
// requests or install a player of their own through Sound::setPlayer.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;

    // Starts playing a sound file and returns at once. A file that is missing or cannot be
    // played gives the system beep instead.
    virtual void play(const QString &file) = 0;
    // True while the last sound started is still playing.
    virtual bool isPlaying() const = 0;
    virtual void beep() = 0;
};
