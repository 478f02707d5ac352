#pragma once
// The sound output over SDL2_mixer: SDL's audio subsystem and the mixer are opened with the
// output and closed with it.

#include "audio/sound_output.hpp"

namespace qlm::app {

// Opens SDL's default audio device (SDL_AUDIODRIVER chooses the driver) with an MP3 decoder.
// One output at a time: the mixer has a single music stream.
SoundLibrary sdl_sound_library();

}  // namespace qlm::app
