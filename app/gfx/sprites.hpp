#pragma once
// The sprite store: every sheet the manifest names, decoded and kept, cut into tiles that are
// packed into the atlas, and the catalogues over those sheets (image sets, animated characters,
// emotes). Built once at start-up and read-only afterwards.
//
// Tiles are multiples of every cell size used on their sheet, so every cell of an image set (and
// every frame of an animated character whose block is a whole number of frames) lies inside one
// tile, and its atlas rectangle follows by arithmetic alone (see lookups.hpp).

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/manifest.hpp"
#include "assets/source.hpp"
#include "base/result.hpp"
#include "gfx/hashing.hpp"
#include "gfx/image_ops.hpp"
#include "render/frame_lists.hpp"

namespace qlm::render {
struct Renderer;
}

namespace qlm::app {

// A rectangle of one loaded sheet, in sheet pixels.
struct SheetRegion {
  uint16_t sheet = 0;
  uint16_t x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const SheetRegion&, const SheetRegion&) = default;
};

struct Sheet {
  Image image;                           // straight alpha, kept for the whole run
  std::vector<render::SpriteRect> tiles;  // row after row: index r × tiles_per_row + c
  uint32_t tile_w = 0, tile_h = 0;        // the last column and row may be smaller
  uint32_t tiles_per_row = 0;
};

struct ImageSet {
  std::optional<uint32_t> sheet;  // absent for an image set that names no file
  uint32_t w = 0, h = 0;          // cell size
  uint32_t cols = 1;              // cells per row
  uint32_t count = 1;             // number of cells
};

// One block of frames per character, blocks side by side in rows; frames run along the block's
// rows, one row per direction.
struct AnimatedSheet {
  std::optional<uint32_t> mask;
  uint32_t sheet = 0;
  uint32_t w = 0, h = 0;              // frame size
  uint32_t block_w = 0, block_h = 0;  // one character's block
  uint32_t cols = 1;                  // blocks per row
  uint32_t count = 0;                 // number of characters
  assets::Dir dir = assets::Dir::right;
};

struct Emote {
  std::string code;
  std::vector<std::pair<std::string, uint32_t>> frames;  // (image-set name, cell index)
  float scale = 1.0f;
};

// Where an emote's current frame is in the atlas and how large it is drawn.
struct EmoteRect {
  bool found = false;
  float width = 0;
  render::SpriteRect rect;
  float height = 0;
};

struct Sprites {
  std::vector<Sheet> sheets;
  FastTextMap<ImageSet> image_sets;
  FastTextMap<AnimatedSheet> animated;
  KeyedTextMap<Emote> emotes;

  // The frame in column 1 of frame row b of character a, in the main sheet.
  std::optional<SheetRegion> animated_frame1_region(std::string_view name, uint32_t a, uint32_t b) const;
  // The frame in column c of frame row b of character a, in the mask sheet (none without one).
  std::optional<SheetRegion> animated_mask_region(std::string_view name, uint32_t a, uint32_t b,
                                                  uint32_t c) const;

  // True when at least one space-separated word of the text is an emote code.
  bool has_emote(std::string_view text) const;
  // The emote's frame at clock_ms (one frame every 100 ms), sized for text of `size` pixels.
  EmoteRect emote_rect(std::string_view word, float size, int32_t clock_ms) const;
};

// The unit of a sheet: the least common multiple of every cell and block size used on it.
// Kept in 64 bits; a value that would pass 2^32 is held at 2^32, which no atlas page fits.
struct CellUnit {
  uint64_t w = 1, h = 1;
};
void fold_cell_size(CellUnit& unit, uint32_t w, uint32_t h);

// The tile size for a unit on pages whose packable side is m: the largest multiples of the unit
// that do not exceed m. None when the unit itself exceeds m.
struct TileSize {
  uint32_t w = 0, h = 0;
};
std::optional<TileSize> tile_size_for_unit(CellUnit unit, uint32_t m);

// Cuts a decoded sheet into tiles of the given size and packs them row by row, left to right, with
// `pack`; fails with "{name}: atlas full" at the first tile it cannot place.
using TilePacker = std::function<std::optional<render::SpriteRect>(Image)>;
base::Status pack_sheet_tiles(std::string_view name, Sheet& sheet, TileSize tile, const TilePacker& pack);

// The sheets of a manifest read and decoded in the manifest's order, up to the first that fails:
// each with its picture or its failure's text and the unit its tiles are cut in. Needs no renderer,
// so that it can run on any thread.
struct DecodedSheet {
  std::string name;
  base::Result<Image> image = Image{};
  CellUnit unit;
};
struct DecodedSheets {
  std::vector<DecodedSheet> sheets;
  std::chrono::steady_clock::duration fetch_time{}, decode_time{};
};
DecodedSheets decode_sheets(const assets::AssetSource& source, const assets::Manifest& manifest);

// Packs decoded sheets into the renderer's atlas in their order and builds the catalogues; the
// first failure (a sheet's own, then a tile that does not fit) is the result. Logs the timing line
// "sheets: fetch {} ms, decode {} ms, atlas {} ms" (target quillmoor::sprites).
base::Result<Sprites> pack_sprites(const assets::Manifest& manifest, DecodedSheets decoded,
                                   render::Renderer& renderer);

// Reads, decodes and packs every sheet of the manifest, then builds the catalogues. Logs the
// timing line "sheets: fetch {} ms, decode {} ms, atlas {} ms" (target quillmoor::sprites) once
// every sheet is in; the first failure is the result, its text as the start-up shows it.
base::Result<Sprites> load_sprites(const assets::AssetSource& source, const assets::Manifest& manifest,
                                   render::Renderer& renderer);

}  // namespace qlm::app
