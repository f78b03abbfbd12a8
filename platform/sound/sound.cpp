#include "sound.h"

#include "effectplayer.h"
#include "recordingplayer.h"

namespace Sound {
namespace {

std::unique_ptr<SoundPlayer> &installed()
{
    static std::unique_ptr<SoundPlayer> current;
    return current;
}

} // namespace

SoundPlayer &player()
{
    auto &current = installed();
    if (!current) {
        const QString record = qEnvironmentVariable("CORV_SOUND_RECORD");
        if (record.isEmpty())
            current = std::make_unique<EffectPlayer>();
        else
            current = std::make_unique<RecordingPlayer>(record);
    }
    return *current;
}

void setPlayer(std::unique_ptr<SoundPlayer> newPlayer)
{
    installed() = std::move(newPlayer);
}

void play(const QString &file)
{
    player().play(file);
}

bool isPlaying()
{
    return player().isPlaying();
}

void beep()
{
    player().beep();
}

} // namespace Sound
