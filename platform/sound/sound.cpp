#include "sound.h"

#include "applicationowned.h"
#include "effectplayer.h"
#include "recordingplayer.h"

namespace Sound {
namespace {

// The player ends with the application object: by the time static destructors run, Qt
// Multimedia's sample cache is gone, and an effect that outlived it would release its sample
// into freed memory.
class PlayerHolder : public QObject
{
public:
    explicit PlayerHolder(QObject *parent) : QObject(parent) {}

    std::unique_ptr<SoundPlayer> player;
};

std::unique_ptr<SoundPlayer> &installed()
{
    return applicationOwned<PlayerHolder>().player;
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
