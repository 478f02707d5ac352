#pragma once
// The names over the world's objects, kept between frames by object: a label's stat lookups, its
// measure and its glyphs are made once per change of the object's stats, not once per frame. A frame makes
// at most a budget of new labels; past it an object keeps the label it had (or none yet) until a
// later frame makes its new one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/kept_text_run.hpp"
#include "render/frame_lists.hpp"
#include "view/object_table.hpp"

namespace qlm::app {

// A whole label (star and name) as drawn at one point on its last two frames, pushed again as it
// is while it stays there: a crowd standing still costs a copy of its labels, or none where the
// frame before left them. Made on the second frame in one place, so labels on the move make none.
// What a frame reads of it comes first, the page groups in place: a crowd reads thousands.
struct StillLabel {
  float x = 0, y = 0, s = 0;  // the label's point and the world scale it was drawn at
  uint32_t page_size = 0;     // of the pages it was drawn on; 0 while none is kept
  uint8_t group_count = 0;
  std::array<std::pair<uint16_t, uint32_t>, 2> groups{};  // (page group, record count), in order
  render::PushedPlace place;                              // where it went last
  std::vector<render::Instance> records;
};

struct NameLabel {
  StillLabel still;
  float last_x = 0, last_y = 0;
  bool drawn = false;  // last_x and last_y hold where it was last drawn
  std::string name;
  float width = 0;  // the name's advance at the label size
  uint32_t colour = 0xFFFFFF;
  std::optional<uint32_t> star;  // the rank star's colour, for other players
  KeptTextRun run;               // the name's glyphs as last drawn, while no still label is kept
};

// What every label depends on besides its own object; when it changes, every label is made again.
struct NameLabelContext {
  uint64_t world_serial = 0;
  const void* definitions = nullptr;
  std::optional<int32_t> own_group;
  std::optional<std::string> own_guild;
  float font_size = 0;
  friend bool operator==(const NameLabelContext&, const NameLabelContext&) = default;
};

// New labels a frame may make: a crowd arriving at once is named over a few frames.
inline constexpr size_t kNewNameLabelsPerFrame = 256;

class NameLabelCache {
 public:
  // Starts a frame; a changed context drops every label.
  void open_frame(NameLabelContext context);
  // The label kept for the object at this revision, or the one it had before when the frame's
  // budget is spent; otherwise null, and the caller makes it if `may_make`. A kept none is an
  // object without a name. Valid until the next find or keep.
  std::optional<NameLabel>* find(uint32_t id, uint64_t revision);
  // Whether this frame may still make a new label.
  bool may_make() const { return made_ < kNewNameLabelsPerFrame; }
  // Keeps a label the caller made for the object at a revision; counts against the budget.
  std::optional<NameLabel>& keep(uint32_t id, uint64_t revision, std::optional<NameLabel> label);
  // Ends the frame: past a bound, the labels of objects this frame did not draw are dropped.
  void close_frame();

  size_t size() const { return labels_.size(); }
  size_t made_this_frame() const { return made_; }

 private:
  struct Kept {
    bool made = false;  // a label (or its absence) was made for `revision`
    uint64_t revision = 0;
    std::optional<NameLabel> label;
  };
  ObjectTable<Kept> labels_;
  Kept* asked_for_ = nullptr;  // the entry of the last find, which keep fills
  uint32_t asked_id_ = 0;
  NameLabelContext context_;
  size_t made_ = 0;
};

}  // namespace qlm::app
