#pragma once
// One world object as one sprite: which picture it shows this frame (skin, alternative texture,
// animation frame, merchant's ware, the facing, walking or attacking frame of an animated
// character, a hallucination), its size, mirror and dyes, how deep it sinks into the ground, and
// its tint, filter and fade.

#include <array>
#include <cstdint>
#include <optional>

#include "assets/manifest.hpp"
#include "gfx/redraw.hpp"
#include "view/ground_cache.hpp"
#include "view/world_view.hpp"

namespace qlm::app {

struct AnimatedSheet;

// What drawing objects looks up again and again during one pass over the draw list, while the
// sprites, the definitions and the redraw cache's entries stay as they are: a crowd shows few
// looks, and finding a sheet means hashing its name, a redrawn picture hashing its key.
struct PassLookups {
  struct Sheet {
    const data::TextureRef* texture = nullptr;
    const AnimatedSheet* sheet = nullptr;  // none: the sprites have no such sheet
  };
  struct Redrawn {
    bool filled = false;
    RedrawKey request;  // the arguments of the redraw, as given
    RedrawnSprite sprite;
  };
  std::array<Sheet, 16> sheets{};
  std::array<Redrawn, 32> redrawn{};
};

// What drawing objects reaches beyond the view record.
struct ObjectScene {
  const ViewParams& view;
  render::Renderer& renderer;
  RedrawCache& redraw;
  GroundTileCache& ground_tiles;
  PassLookups* lookups = nullptr;  // none: every object looks everything up
  KeptPictures* pictures = nullptr;  // none: every picture is chosen afresh
};

// The fade of an object, from what the draw list took of it: other players and other players' pets
// take their settings' opacity.
float sprite_opacity(const ViewParams& view, const data::ObjectDef& def, const SpriteFacts& facts);

// Character facing. The relative angle r ∈ [−π, π] picks one of eight sectors.
enum class Facing : uint8_t { Right, Left, Down, Up };
uint32_t facing_sector(double relative_angle);
// The row and mirror flag of the sector's first direction that a sheet of `rows` direction rows
// in this layout has; none when it has none of them.
struct FacingRow {
  uint32_t row = 0;
  bool mirrored = false;
  bool front_or_back = false;  // down or up
  friend bool operator==(const FacingRow&, const FacingRow&) = default;
};
std::optional<FacingRow> facing_row(uint32_t sector, uint32_t rows, assets::Dir layout);

// The walking cycle in ms of a player (own: its current speed; others: from stat 22 and their
// conditions) and of every other object (its current speed).
int32_t player_walk_period(double speed);
double other_player_speed(std::optional<int32_t> speed_stat, uint64_t conditions);
int32_t object_walk_period(double speed);

// Which kept attack frame shows at `elapsed` ms into a 300 ms attack with n kept frames.
uint32_t attack_frame_index(int32_t elapsed, uint32_t kept);

// The hallucinated cell of an object: ((id × 0x9E3779B1) mod 2³² >> 8) mod 239.
uint32_t hallucination_cell(uint32_t object_id);

// Draws the object and returns its anchor; none when nothing was drawn or it lies flat on the
// ground.
std::optional<Anchor> draw_object(const ObjectScene& scene, const world::WorldObject& object,
                                  const data::ObjectDef& def);
// The same with what the draw list took of the object (its facts are those of this frame).
std::optional<Anchor> draw_object(const ObjectScene& scene, const world::WorldObject& object,
                                  const data::ObjectDef& def, const SpriteFacts& facts);

}  // namespace qlm::app
