#pragma once
// The pictures of upright objects, kept from one frame to the next by object: an object that
// stands still, neither walking nor attacking, shows the picture it showed while its stats, facing
// and animation frame and the camera's turn stay as they are, and it is drawn where it was while
// it, the camera and the ground stay put, so that a crowd standing about spends its frames on
// neither choosing its pictures nor placing them.

#include <cstddef>
#include <cstdint>

#include "gfx/redraw.hpp"
#include "render/frame_lists.hpp"
#include "view/camera.hpp"
#include "view/draw_item.hpp"
#include "view/object_table.hpp"

namespace qlm::app {

// Everything the picture of a standing object is chosen from, besides what never changes while
// the graphics last (the sprites, the definitions).
struct PictureInputs {
  uint64_t world_serial = 0;
  uint64_t revision = 0;
  uint16_t type = 0;
  double facing = 0;
  double camera_angle = 0;
  int32_t attack_time = 0;
  bool animation_shown = false;
  size_t shown_animation = 0, shown_frame = 0;
  friend bool operator==(const PictureInputs&, const PictureInputs&) = default;
};

// The picture chosen: the redraw cache's answer and how it is placed.
struct PictureChoice {
  HeldRedraw redrawn;
  bool mirrored = false;
  bool double_wide = false;
};

// Everything where and how a chosen picture is drawn comes from, besides what its choice holds,
// for a picture that neither pulses nor blinks.
struct PlacementInputs {
  double x = 0, y = 0;
  ViewCamera camera;
  float opacity = 0;
  size_t ground_changes = 0;  // squares the world changed so far: the sink of the square
  friend bool operator==(const PlacementInputs&, const PlacementInputs&) = default;
};

// The sprite drawn for those inputs.
struct KeptPlacement {
  bool valid = false;
  PlacementInputs inputs;
  render::SpriteRect rect;
  float kept = 1;  // of the picture's height, above the ground
  render::QuadTransform quad;
  render::ColourTransform colour;
  render::SpriteFilter filter = render::SpriteFilter::None;
  Anchor anchor;
};

struct KeptPicture {
  bool chosen = false;  // `inputs` and `choice` hold the last choice
  PictureInputs inputs;
  PictureChoice choice;
  KeptPlacement placement;
};

// Objects out of view keep their pictures up to this many beyond those drawn.
inline constexpr size_t kSparePictures = 4096;

using KeptPictures = ObjectTable<KeptPicture>;

}  // namespace qlm::app
