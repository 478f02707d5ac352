/*
 * Runs the sound side of a frame: effects enter through play_sfx and music through the wanted
 * track, downloads settle into the sound map, and waiting effects and music are then matched
 * against that map. The map entry is the state they share: load_sound creates it as loading or
 * failed, settle_downloads moves a loading one on, and playback reads it. Downloads run on other
 * threads but get no reference to the Audio, so its fields need no lock. Without an open output
 * effects are discarded, so open_output has to come before the first one that should be heard.
 */
#include "audio/audio.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "audio/sound_path.hpp"
#include "base/log.hpp"
#include "net/http_client.hpp"
#include "net/tls_config.hpp"
#include "prefs/settings.hpp"

namespace qlm::app {
namespace {

spdlog::logger& audio_log() { return base::log("quillmoor::audio"); }

}  // namespace

SoundLibrary no_sound_library() {
  return []() -> base::Result<std::unique_ptr<SoundOutput>> { return base::Error{"no sound library"}; };
}

SoundFetch http_sound_fetch() {
  // The agent is built on the first download's own thread: setting up TLS takes long enough to
  // hold up a frame, and the first click's sound would then be too late to play.
  struct LazyAgent {
    std::mutex mutex;
    std::shared_ptr<net::HttpAgent> agent;
  };
  // Shared with each running download, so the mutex and agent stay valid even if the returned
  // function is destroyed first.
  auto lazy = std::make_shared<LazyAgent>();
  return [lazy](std::string url) {
    auto slot = std::make_shared<net::BytesReplySlot>();
    slot->start([lazy, url = std::move(url)](base::StopSignal& stop) {
      std::shared_ptr<net::HttpAgent> agent;
      {
        std::lock_guard lock(lazy->mutex);
        if (!lazy->agent) {
          net::HttpAgentSettings settings;
          settings.max_get_reply_bytes = kMaxSoundFileBytes;
          lazy->agent = std::make_shared<net::HttpAgent>(net::tls_client_config(), settings);
        }
        // Copied under the lock but used outside it, so a slow request does not hold up the other
        // downloads.
        agent = lazy->agent;
      }
      return agent->get(url, &stop);
    });
    return slot;
  };
}

Audio::Audio(std::string sound_base, SoundLibrary library, SoundFetch fetch)
    : sound_base(std::move(sound_base)), library(std::move(library)), fetch(std::move(fetch)) {}

void Audio::open_output() {
  if (opened) return;
  // Set before the attempt, so that a library that failed is not tried again.
  opened = true;
  output.reset();
  auto opened_output = library();
  if (!opened_output) {
    audio_log().warn("no sound: {}", opened_output.error().text);
    return;
  }
  output = std::move(*opened_output);
}

void Audio::play_sfx(std::string_view name, float volume, uint8_t channel, uint32_t now_ms) {
  // The size check comes before the index, as the channel number is the caller's. Returning here
  // also means that a muted sound is not downloaded.
  if (name.empty() || channel >= switches.size() || !switches[channel] || !output) return;
  std::string path = "sfx/" + std::string(name);
  load_sound(path);
  pending.push_back({std::move(path), volume, now_ms});
}

void Audio::load_sound(const std::string& path) {
  // A failed entry counts as present, which is what prevents a second fetch.
  if (sounds.contains(path)) return;
  // Names come from the server and the game files: only plain segments reach an address.
  if (!is_safe_sound_path(path)) {
    audio_log().debug("sound: {} is not a name that can be fetched", base::escape_for_log(path));
    sounds.emplace(path, SoundFailed{});
    return;
  }
  sounds.emplace(path, SoundLoading{fetch(sound_address(sound_base, path))});
}

bool play_pending_sound(const SoundRequest& request, const SoundMap& sounds, uint32_t now_ms,
                        SoundOutput& output, float sfx_volume) {
  const auto entry = sounds.find(request.path);
  if (entry == sounds.end()) return false;
  // The unsigned difference survives a wrap of the clock: asked at 4294967290 and now 10 gives an
  // age of 16 ms.
  const int32_t age = static_cast<int32_t>(now_ms - request.time_ms);
  if (std::holds_alternative<SoundLoading>(entry->second)) return age <= kSoundWaitMs;
  const auto* loaded = std::get_if<SoundLoaded>(&entry->second);
  if (!loaded || age > kSoundWaitMs) return false;
  audio_log().debug("sound: {}", request.path);
  // A file that does not decode drops the request without a word.
  (void)output.play_once(loaded->bytes, sfx_volume * request.volume);
  return false;
}

void settle_downloads(Audio& audio) {
  for (auto& [path, entry] : audio.sounds) {
    auto* loading = std::get_if<SoundLoading>(&entry);
    if (!loading) continue;
    std::optional<net::BytesReplySlot::Outcome> outcome = loading->slot->take();
    if (!outcome) continue;
    if (*outcome) {
      // This destroys the alternative that `loading` points to and lets go of the slot, so
      // `loading` is dangling from here on.
      entry = SoundLoaded{std::make_shared<const std::vector<uint8_t>>(std::move(**outcome))};
    } else {
      audio_log().debug("sound: {}", base::escape_for_log(outcome->error().text));
      entry = SoundFailed{};
    }
  }
}

void music_step(Audio& audio) {
  if (!audio.output) return;
  const bool music_on = audio.switches[kMusicChannel] && audio.music_volume > 0;
  const std::string target = music_on ? audio.wanted_track : std::string();
  if (target != audio.current_track) {
    audio.music_player.reset();
    // While the new track is still loading this stays empty, so the comparison above fails again
    // next frame and the entry is looked at anew.
    audio.current_track.clear();
    if (!target.empty()) {
      const std::string path = "music/" + target;
      audio.load_sound(path);
      SoundEntry& entry = audio.sounds.at(path);
      if (const auto* loaded = std::get_if<SoundLoaded>(&entry)) {
        auto player = audio.output->play_looping(loaded->bytes, audio.music_volume);
        if (player) {
          audio.music_player = std::move(*player);
          audio.current_track = target;
          audio_log().debug("music: {}", base::escape_for_log(target));
        } else {
          // Decoding again every frame would fail the same way: the track is given up.
          audio_log().debug("music: {}: {}", base::escape_for_log(target), player.error().text);
          // Ends the life of what `loaded` points to; the bytes must not be used through it
          // afterwards.
          entry = SoundFailed{};
          audio.current_track = target;
        }
      } else if (std::holds_alternative<SoundFailed>(entry)) {
        audio.current_track = target;
      }
    }
  }
  if (audio.music_player) audio.music_player->set_volume(audio.music_volume);
}

// Settings are copied first so that this frame's requests meet this frame's switches, and
// downloads settle before playback so that a file that has just arrived is heard in the same
// frame.
void run_audio_frame(Audio& audio, const Settings& settings, bool script_running, bool& menu_clicked,
                     const GameSoundRequests* game, uint32_t now_ms) {
  audio.sfx_volume = settings.sfxVolume;
  audio.music_volume = settings.musicVolume;
  audio.switches = {settings.playSFX, settings.playPewPew, settings.playMusic};
  if (script_running) audio.open_output();
  if (menu_clicked) {
    menu_clicked = false;
    audio.play_sfx("button_click", 1.0f, kEffectsChannel, now_ms);
  }
  if (game) {
    for (const QueuedSound& sound : game->queue)
      audio.play_sfx(sound.name, sound.volume, sound.channel, now_ms);
    // Emptied even when nothing could be queued, so requests do not pile up while there is no
    // output.
    game->queue.clear();
    // No value keeps the track wanted so far, while an empty string replaces it and means silence.
    if (game->music) audio.wanted_track = *std::exchange(game->music, std::nullopt);
  } else {
    audio.wanted_track.clear();
  }
  settle_downloads(audio);
  if (!audio.output) return;
  std::erase_if(audio.pending, [&](const SoundRequest& request) {
    return !play_pending_sound(request, audio.sounds, now_ms, *audio.output, audio.sfx_volume);
  });
  music_step(audio);
}

}  // namespace qlm::app
