#pragma once
// A drawn run of text kept for drawing it again elsewhere (see draw_text_run_kept), in a header of
// its own so that whoever keeps one need not include the text drawing.

#include <cstdint>
#include <utility>
#include <vector>

#include "render/frame_lists.hpp"

namespace qlm::app {

// A run's records as draw_text_run pushed them, with the pen point they were laid out from, so
// that the run drawn again at another place costs a copy of them, moved. Not kept while one of its
// glyphs waits for a later frame; made again when the atlas pages change size.
struct KeptTextRun {
  std::vector<render::Instance> records;
  std::vector<std::pair<uint16_t, uint32_t>> groups;  // (page group, record count), in order
  float x = 0, baseline = 0;  // the rounded left end and the baseline they were laid out at
  uint32_t page_size = 0;     // of the pages they were made for; 0 while none are kept
};

}  // namespace qlm::app
