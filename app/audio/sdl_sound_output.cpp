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

// The mixer's functions that the output calls. Off Windows the mixer's library, with the decoders'
// and outputs' libraries it brings, loads when sound first starts instead of with the program, so
// the start-up does not wait for them; the Windows build has the mixer linked in.
// clang-format off
#define QLM_MIXER_FUNCTIONS(X)                                                                      \
  X(Mix_Init) X(Mix_Quit) X(Mix_OpenAudio) X(Mix_CloseAudio) X(Mix_AllocateChannels)               \
  X(Mix_LoadWAV_RW) X(Mix_LoadMUSType_RW) X(Mix_FreeChunk) X(Mix_FreeMusic) X(Mix_PlayChannel)     \
  X(Mix_PlayMusic) X(Mix_HaltChannel) X(Mix_HaltMusic) X(Mix_Playing) X(Mix_GetChunk)              \
  X(Mix_VolumeChunk) X(Mix_VolumeMusic)
// clang-format on

struct Mixer {
#define QLM_MIXER_POINTER(name) decltype(&::name) name = nullptr;
  QLM_MIXER_FUNCTIONS(QLM_MIXER_POINTER)
#undef QLM_MIXER_POINTER
};

#ifdef _WIN32
base::Result<Mixer> load_mixer() {
  Mixer mixer;
#define QLM_MIXER_LINKED(name) mixer.name = &::name;
  QLM_MIXER_FUNCTIONS(QLM_MIXER_LINKED)
#undef QLM_MIXER_LINKED
  return mixer;
}
#else
// The library stays loaded once loaded: not every decoder library it brings survives unloading.
base::Result<Mixer> load_mixer() {
  void* library = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
  if (!library) return base::Error{std::string("sound library: ") + SDL_GetError()};
  Mixer mixer;
#define QLM_MIXER_LOADED(name)                                                        \
  mixer.name = reinterpret_cast<decltype(&::name)>(SDL_LoadFunction(library, #name)); \
  if (!mixer.name) return base::Error{std::string("sound library: ") + SDL_GetError()};
  QLM_MIXER_FUNCTIONS(QLM_MIXER_LOADED)
#undef QLM_MIXER_LOADED
  return mixer;
}
#endif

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
  SdlLoopingPlayer(const Mixer& mixer, SoundBytes bytes, Mix_Music* music)
      : mix_(mixer), bytes_(std::move(bytes)), music_(music) {}
  ~SdlLoopingPlayer() override {
    mix_.Mix_HaltMusic();
    mix_.Mix_FreeMusic(music_);
  }
  void set_volume(float volume) override { mix_.Mix_VolumeMusic(mixer_volume(volume)); }

 private:
  Mixer mix_;
  SoundBytes bytes_;
  Mix_Music* music_;
};

class SdlSoundOutput final : public SoundOutput {
 public:
  explicit SdlSoundOutput(const Mixer& mixer) : mix_(mixer) {}
  ~SdlSoundOutput() override {
    mix_.Mix_HaltChannel(-1);
    for (const Playing& effect : playing_) mix_.Mix_FreeChunk(effect.chunk);
    mix_.Mix_CloseAudio();
    mix_.Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  base::Status play_once(const SoundBytes& mp3, float volume) override {
    release_finished();
    if (mp3->empty()) return base::Error{"empty sound file"};
    Mix_Chunk* chunk = mix_.Mix_LoadWAV_RW(read_from(mp3), 1);
    if (!chunk) return mixer_error("decoding");
    mix_.Mix_VolumeChunk(chunk, mixer_volume(volume));
    const int channel = mix_.Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
      mix_.Mix_FreeChunk(chunk);
      return mixer_error("playing");
    }
    playing_.push_back({channel, chunk});
    return {};
  }

  base::Result<std::unique_ptr<LoopingPlayer>> play_looping(const SoundBytes& mp3, float volume) override {
    if (mp3->empty()) return base::Error{"empty music file"};
    Mix_Music* music = mix_.Mix_LoadMUSType_RW(read_from(mp3), MUS_MP3, 1);
    if (!music) return mixer_error("decoding");
    auto player = std::make_unique<SdlLoopingPlayer>(mix_, mp3, music);
    player->set_volume(volume);
    // -1: the mixer builds a new decoder at the end of the stream and starts over, forever.
    if (mix_.Mix_PlayMusic(music, -1) != 0) return mixer_error("playing");
    return std::unique_ptr<LoopingPlayer>(std::move(player));
  }

 private:
  struct Playing {
    int channel;
    Mix_Chunk* chunk;
  };

  // A detached effect's decoded samples are freed once its channel has finished with them.
  void release_finished() {
    std::erase_if(playing_, [this](const Playing& effect) {
      if (mix_.Mix_Playing(effect.channel) && mix_.Mix_GetChunk(effect.channel) == effect.chunk) return false;
      mix_.Mix_FreeChunk(effect.chunk);
      return true;
    });
  }

  Mixer mix_;
  std::vector<Playing> playing_;
};

base::Result<std::unique_ptr<SoundOutput>> open_sdl_output() {
  const base::Result<Mixer> loaded = load_mixer();
  if (!loaded) return loaded.error();
  const Mixer& mix = *loaded;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return base::Error{SDL_GetError()};
  const auto fail = [&mix](base::Error error) {
    mix.Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return error;
  };
  if ((mix.Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) return fail(mixer_error("MP3 decoder"));
  if (mix.Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) != 0)
    return fail(mixer_error("output"));
  mix.Mix_AllocateChannels(kEffectChannels);
  return std::unique_ptr<SoundOutput>(std::make_unique<SdlSoundOutput>(mix));
}

}  // namespace

SoundLibrary sdl_sound_library() { return open_sdl_output; }

}  // namespace qlm::app
