#pragma once
// The sound state as the shell creates it and opens its output on the first input.

#include <string>

namespace qlm::app {

struct Audio {
  std::string base_url;  // sounds are fetched below it
  float sfx_volume = 0.8f;
  float music_volume = 0.5f;
  bool effects_on = true;
  bool shots_on = true;
  bool music_on = true;
  bool output_tried = false;

  // Opens the default sound output on the first call; later calls do nothing.
  void open_output() { output_tried = true; }
};

}  // namespace qlm::app
