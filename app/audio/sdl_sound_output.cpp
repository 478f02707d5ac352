#include "audio/sdl_sound_output.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qlm::app {
namespace {

// Effects overlap freely; past this many at once a new one is skipped.
constexpr int kEffectChannels = 32;

int mixer_volume(float volume) {
  const float clamped = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  return static_cast<int>(std::round(clamped * MIX_MAX_VOLUME));
}

base::Error mixer_error(const char* what) { return base::Error{std::string(what) + ": " + Mix_GetError()}; }

SDL_RWops* read_from(const SoundBytes& bytes) {
  return SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
}

class SdlLoopingPlayer final : public LoopingPlayer {
 public:
  // The mixer streams from the bytes, so they stay alive with the player.
  SdlLoopingPlayer(SoundBytes bytes, Mix_Music* music) : bytes_(std::move(bytes)), music_(music) {}
  ~SdlLoopingPlayer() override {
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
  }
  void set_volume(float volume) override { Mix_VolumeMusic(mixer_volume(volume)); }

 private:
  SoundBytes bytes_;
  Mix_Music* music_;
};

class SdlSoundOutput final : public SoundOutput {
 public:
  ~SdlSoundOutput() override {
    Mix_HaltChannel(-1);
    for (const Playing& effect : playing_) Mix_FreeChunk(effect.chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  base::Status play_once(const SoundBytes& mp3, float volume) override {
    release_finished();
    if (mp3->empty()) return base::Error{"empty sound file"};
    Mix_Chunk* chunk = Mix_LoadWAV_RW(read_from(mp3), 1);
    if (!chunk) return mixer_error("decoding");
    Mix_VolumeChunk(chunk, mixer_volume(volume));
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
      Mix_FreeChunk(chunk);
      return mixer_error("playing");
    }
    playing_.push_back({channel, chunk});
    return {};
  }

  base::Result<std::unique_ptr<LoopingPlayer>> play_looping(const SoundBytes& mp3, float volume) override {
    if (mp3->empty()) return base::Error{"empty music file"};
    Mix_Music* music = Mix_LoadMUSType_RW(read_from(mp3), MUS_MP3, 1);
    if (!music) return mixer_error("decoding");
    auto player = std::make_unique<SdlLoopingPlayer>(mp3, music);
    player->set_volume(volume);
    // -1: the mixer builds a new decoder at the end of the stream and starts over, forever.
    if (Mix_PlayMusic(music, -1) != 0) return mixer_error("playing");
    return std::unique_ptr<LoopingPlayer>(std::move(player));
  }

 private:
  struct Playing {
    int channel;
    Mix_Chunk* chunk;
  };

  // A detached effect's decoded samples are freed once its channel has finished with them.
  void release_finished() {
    std::erase_if(playing_, [](const Playing& effect) {
      if (Mix_Playing(effect.channel) && Mix_GetChunk(effect.channel) == effect.chunk) return false;
      Mix_FreeChunk(effect.chunk);
      return true;
    });
  }

  std::vector<Playing> playing_;
};

base::Result<std::unique_ptr<SoundOutput>> open_sdl_output() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return base::Error{SDL_GetError()};
  const auto fail = [](base::Error error) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return error;
  };
  if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) return fail(mixer_error("MP3 decoder"));
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0)
    return fail(mixer_error("output"));
  Mix_AllocateChannels(kEffectChannels);
  return std::unique_ptr<SoundOutput>(std::make_unique<SdlSoundOutput>());
}

}  // namespace

SoundLibrary sdl_sound_library() { return open_sdl_output; }

}  // namespace qlm::app
