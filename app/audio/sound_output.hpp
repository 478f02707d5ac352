#pragma once
// The sound library as the audio state sees it: an output that is opened once, plays an MP3
// held in memory on a detached player of its own, and plays a track in a loop on a player that
// its owner keeps. The SDL2_mixer layer fills it for the program; tests use a recording fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/result.hpp"

namespace qlm::app {

// A downloaded file's bytes, shared read-only by the sound map and every player decoding them.
using SoundBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A player of one looping track. Dropping it stops the track at once.
class LoopingPlayer {
 public:
  virtual ~LoopingPlayer() = default;
  // 0 is silent, 1 full volume.
  virtual void set_volume(float volume) = 0;
};

// An opened output device with its mixer. Dropping it closes the device.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Decodes the MP3 and plays it to its end on a new detached player at the volume; the error
  // when it does not decode.
  virtual base::Status play_once(const SoundBytes& mp3, float volume) = 0;
  // Decodes the MP3 and plays it on a new player that starts again from the beginning whenever
  // it reaches the end; the error when it does not decode.
  virtual base::Result<std::unique_ptr<LoopingPlayer>> play_looping(const SoundBytes& mp3, float volume) = 0;
};

// Opens the default output device, or gives the library's error text.
using SoundLibrary = std::function<base::Result<std::unique_ptr<SoundOutput>>()>;

// A library that has no output to offer ("no sound library"), for runs without one.
SoundLibrary no_sound_library();

}  // namespace qlm::app
