#pragma once

#include "soundplayer.h"

#include <memory>

// The program's sound output. Until a player is installed the first use picks one: the
// recording sink when the environment variable CORV_SOUND_RECORD names a file, else the
// Qt Multimedia player. The player belongs to the application object and ends with it.
namespace Sound {

void play(const QString &file);
bool isPlaying();
void beep();

SoundPlayer &player();
// Replaces the player (tests); an empty pointer goes back to the choice above.
void setPlayer(std::unique_ptr<SoundPlayer> player);

} // namespace Sound
