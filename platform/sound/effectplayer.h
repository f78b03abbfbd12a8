#pragma once

#include "soundplayer.h"

#include <memory>

class QSoundEffect;

// Plays WAV files through Qt Multimedia. The file is loaded again at each request, so a
// sound file changed on disk is heard at once.
class EffectPlayer : public SoundPlayer
{
public:
    EffectPlayer();
    ~EffectPlayer() override;

    void play(const QString &file) override;
    bool isPlaying() const override;
    void beep() override;

private:
    std::unique_ptr<QSoundEffect> m_effect;
};
