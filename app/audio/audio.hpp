#pragma once
// The sound state of the run: the output (opened once, on the first input), the volumes and
// channel switches copied from the settings every frame, the map of every sound asked for
// (downloaded once from below the account service's base address and kept in memory), the
// effects waiting for their download, and the looping music track.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "audio/queued_sound.hpp"
#include "audio/sound_output.hpp"
#include "net/reply_slot.hpp"

namespace qlm::app {

struct Settings;

// The most a sound or music file may weigh; a larger download fails.
inline constexpr std::size_t kMaxSoundFileBytes = 16 * 1024 * 1024;
// An effect whose file is not ready this long after it was asked for is skipped.
inline constexpr int32_t kSoundWaitMs = 600;

// Starts the download of an address on a worker thread and returns its slot at once.
using SoundFetch = std::function<std::shared_ptr<net::BytesReplySlot>(std::string url)>;
// GETs over an HTTP agent of the audio's own, whose bodies are capped at kMaxSoundFileBytes.
SoundFetch http_sound_fetch();

struct SoundLoading {
  std::shared_ptr<net::BytesReplySlot> slot;
};
struct SoundLoaded {
  SoundBytes bytes;
};
// The download failed or the name was refused: never fetched again in this run.
struct SoundFailed {};
using SoundEntry = std::variant<SoundLoading, SoundLoaded, SoundFailed>;
using SoundMap = std::map<std::string, SoundEntry, std::less<>>;

struct SoundRequest {
  std::string path;  // "sfx/<name>"
  float volume = 1.0f;
  uint32_t time_ms = 0;  // frame clock when asked for
};

enum SoundChannel : uint8_t { kEffectsChannel = 0, kShotsChannel = 1, kMusicChannel = 2 };

struct Audio {
  // `sound_base` is the account base address with its trailing "/" already removed.
  explicit Audio(std::string sound_base = {}, SoundLibrary library = no_sound_library(),
                 SoundFetch fetch = http_sound_fetch());

  // Opens the default output on the first call; a failure is logged once and leaves no output.
  void open_output();
  // Queues an effect, unless the name is empty, its channel is off or there is no output.
  void play_sfx(std::string_view name, float volume, uint8_t channel, uint32_t now_ms);
  // Starts the download of the path ("sfx/<name>" or "music/<name>") unless the map has it.
  void load_sound(const std::string& path);

  // Declared before the player so that the player stops before the output closes.
  std::unique_ptr<SoundOutput> output;
  bool opened = false;
  std::string sound_base;  // the account base address without trailing "/"
  std::vector<SoundRequest> pending;
  SoundMap sounds;
  float sfx_volume = 0.8f;
  float music_volume = 0.5f;
  std::array<bool, 3> switches{true, true, true};  // playSFX, playPewPew, playMusic

  std::string wanted_track;   // the track the game last asked for; empty: none
  std::string current_track;  // playing, or given up on; empty: none
  std::unique_ptr<LoopingPlayer> music_player;

  SoundLibrary library;
  SoundFetch fetch;
};

// Whether the request stays pending; plays it when its sound is ready and young enough.
bool play_pending_sound(const SoundRequest& request, const SoundMap& sounds, uint32_t now_ms,
                        SoundOutput& output, float sfx_volume);

// Turns every finished download into Loaded or Failed.
void settle_downloads(Audio& audio);

// Follows the wanted track: stops a track that is no longer wanted, starts the wanted one once
// its file is loaded, and sets the player's volume.
void music_step(Audio& audio);

// What a game hands the sound phase: its queue of effects and the track it names, both taken.
struct GameSoundRequests {
  std::vector<QueuedSound>& queue;
  std::optional<std::string>& music;
};

// The frame's sound phase: settings copied, the output opened for a scripted run, the menu's
// click, the game's effects and track, finished downloads, pending effects and the music.
// `game` is null outside a game.
void run_audio_frame(Audio& audio, const Settings& settings, bool script_running, bool& menu_clicked,
                     const GameSoundRequests* game, uint32_t now_ms);

}  // namespace qlm::app
