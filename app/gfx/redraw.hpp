#pragma once
// The redraw cache: sheet cells redrawn once on the CPU into enlarged images with a dark outline,
// optionally mirrored and dyed with cloth colours or textile patterns, packed into the atlas and
// then drawn as one sprite at 1:1; and the outlined condition icons with their white and dark
// rings. Entries are made on first use, failures included.
// Sizes and dyes come from server stats, so the images other than the plain ones (no dyes, size
// 100) are bounded in number and in atlas area: past the bound the least recently drawn make way,
// and a request that finds no room gets the plain picture.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "gfx/hashing.hpp"
#include "gfx/sprites.hpp"

namespace qlm::data {
struct ObjectDef;
}

namespace qlm::app {

struct UiCtx;

// Where the two dyes apply: the mask's red channel for tex1, its green channel for tex2.
// A dye value's top byte is its kind: 1 a solid 0xRRGGBB colour; 4, 5, 9, 10 a cell of the
// textile image set of that size; anything else no dye.
struct Dyes {
  SheetRegion mask;
  uint32_t tex1 = 0, tex2 = 0;
  friend bool operator==(const Dyes&, const Dyes&) = default;
};

struct RedrawKey {
  SheetRegion region;
  bool mirrored = false;
  int32_t size = 100;  // percent: 100 is 5 screen pixels per source pixel
  std::optional<Dyes> dyes;
  bool centred = false;  // 12 pixels of margin at the bottom instead of 1
  friend bool operator==(const RedrawKey&, const RedrawKey&) = default;
};

struct RedrawnSprite {
  bool found = false;   // the image is in the atlas
  uint32_t width = 0;   // the canvas size, also when not found
  uint32_t height = 0;
  render::SpriteRect rect;
};

struct RedrawKeyHash {
  size_t operator()(const RedrawKey& key) const;
};
struct IconKey {
  SheetRegion region;
  uint32_t scale = 1;
  friend bool operator==(const IconKey&, const IconKey&) = default;
};
struct IconKeyHash {
  size_t operator()(const IconKey& key) const;
};

// The size of a plain picture.
inline constexpr int32_t kPlainRedrawSize = 100;

// The pictures a frame may build beyond its first: each costs an allocation, a copy and an upload
// whatever its size, and a crowd arriving asks for many small ones at once.
inline constexpr size_t kFramePictures = 48;

struct RedrawCache {
  struct Entry {
    RedrawnSprite sprite;
    render::SpriteRect cell;  // the atlas area the picture may take (a reused cell can be larger)
    uint64_t drawn = 0;       // the last frame that asked for it
    bool variant = false;     // sized or dyed
  };
  std::unordered_map<RedrawKey, Entry, RedrawKeyHash> sprites;
  std::unordered_map<IconKey, RedrawnSprite, IconKeyHash> icons;
  // The star badge's disc and star masks, by the bits of the scale; none when they did not fit.
  std::unordered_map<uint32_t, std::optional<std::array<render::SpriteRect, 2>>> badges;

  // The bound on the entries with dyes or another size, and on the atlas area they take (in
  // pages of the renderer's size); tests make them small. One page of 4096 × 4096 is 64 MiB,
  // which a software GL driver keeps in the process's own memory: one page holds thousands of
  // dyed pictures at the plain size, or a few hundred of the largest sizes. At the bound, the
  // least recently drawn of them (none drawn in this frame or the one before) make way for new
  // ones, which take over their atlas cells; when none can, the plain picture is drawn.
  size_t variant_limit = 16384;
  uint64_t variant_pages = 1;
  size_t variants = 0;         // such entries stored
  uint64_t variant_area = 0;   // pixels of atlas they took, the cells now free included
  bool variants_full_logged = false;
  std::vector<render::SpriteRect> free_cells;  // of evicted pictures
  std::vector<RedrawKey> eviction_order;       // candidates, the least recently drawn last
  uint64_t eviction_scan_frame = 0;            // the frame whose candidates were gathered last
  uint64_t no_room_frame = ~uint64_t{0};       // a frame in which no room could be made

  // Building a picture and its upload cost the frame that first asks for it, and a server can
  // make many new ones appear at once. Once the frame driver opens a frame's budget (canvas
  // pixels and pictures), a sized or dyed picture past it waits for a later frame and the plain
  // one is drawn meanwhile; the frame's first picture is always built, so a large one still gets
  // its turn. Without a budget every picture is built when asked for.
  std::optional<uint64_t> frame_pixels_left;
  size_t frame_pictures_left = 0;
  uint64_t frame_pixels_spent = 0;
  size_t deferred = 0;  // pictures this frame put off
  uint64_t frame = 0;   // counts the frames opened
  // Moves whenever an entry is added or removed: an answer kept by its caller (HeldRedraw) holds
  // only while it stays put.
  uint64_t generation = 0;

  void open_frame_budget(uint64_t pixels, size_t pictures = kFramePictures) {
    frame_pixels_left = pixels;
    frame_pictures_left = pictures;
    frame_pixels_spent = 0;
    deferred = 0;
    ++frame;
  }
};

// The canvas pixels a frame may spend on new pictures: a few milliseconds of building.
inline constexpr uint64_t kFramePicturePixels = uint64_t{1} << 19;

// The scales whose star badge masks are kept; past them the badge is drawn as its fans.
inline constexpr size_t kMaxBadgeScales = 32;
// The star badge of draw_star_badge from two cached masks, tinted as it colours its fans: two
// sprites instead of 26 triangles, so that a crowd of names and badges stays in one batch.
void draw_star_badge_cached(RedrawCache& cache, render::Renderer& renderer, float cx, float cy, float s,
                            uint32_t colour);

// An icon of the condition sheets: flag 0 the set "lofiInterface2", any other "lofiInterfaceBig".
struct IconRef {
  uint8_t sheet_flag = 0;
  uint32_t cell = 0;
};

// What answered a picture request, for a caller that asks again frame after frame with the same
// arguments: the entry drawn, and whether it is the plain picture standing in for a sized or dyed
// one that found no room. None when the answer stood in for a picture the frame's budget put off,
// which a later frame builds.
struct HeldRedraw {
  RedrawCache::Entry* entry = nullptr;
  bool no_room = false;
  uint64_t generation = 0;  // of the cache, once answered
};

// `held`, when given, takes what answered.
RedrawnSprite redraw_texture(RedrawCache& cache, const Sprites& sprites, render::Renderer& renderer,
                             SheetRegion region, bool mirrored, int32_t size, std::optional<Dyes> dyes,
                             bool centred, HeldRedraw* held = nullptr);
// The answer redraw_texture would give again for the request `held` was given for, marked drawn
// in this frame as it would mark it; none when the cache has changed since, or when a stand-in for
// want of room may find room now (a new frame tries again once).
std::optional<RedrawnSprite> redraw_again(RedrawCache& cache, const HeldRedraw& held);

// The canvas of an upscaled image: 12 pixels of margin left, right and top, `bottom_margin`
// below, with the dark outline pass applied.
struct CanvasSize {
  uint32_t width = 0, height = 0;
};
CanvasSize canvas_size(uint32_t w, uint32_t h, int32_t size, uint32_t bottom_margin);
Image upscale_into_canvas(const Image& image, bool mirrored, int32_t size, uint32_t bottom_margin);

std::optional<Image> dye_pattern(const Sprites& sprites, uint32_t dye);
std::optional<Dyes> object_dyes(const Sprites& sprites, const data::ObjectDef& def);

// Yields, one by one, the outlined icons of the references that can be shown; the others are
// skipped.
class OutlinedIcons {
 public:
  OutlinedIcons(std::span<const IconRef> refs, const Sprites& sprites, RedrawCache& cache,
                render::Renderer& renderer, uint32_t scale);
  std::optional<RedrawnSprite> next();

 private:
  std::span<const IconRef> refs_;
  size_t at_ = 0;
  const Sprites& sprites_;
  RedrawCache& cache_;
  render::Renderer& renderer_;
  uint32_t scale_;
};
OutlinedIcons build_outlined_icon(std::span<const IconRef> refs, const Sprites& sprites, RedrawCache& cache,
                                  render::Renderer& renderer, uint32_t scale);

// The pixel tests of the outlined icon: output pixel (x, y) lies over source pixel
// ((x − 2) div scale, (y − 2) div scale) of `crop`.
bool is_source_pixel_opaque(const Image& crop, uint32_t scale, int64_t x, int64_t y);
bool has_opaque_neighbour(const Image& crop, uint32_t scale, int64_t x, int64_t y, int64_t radius);

// The item of object type `type`, its cell's centre at (x, y); 16-pixel cells count half size.
void draw_item_icon(UiCtx& ui, uint16_t type, uint32_t base_size, float x, float y, float factor);
// The first frame of an animated character's texture, dyed with the two values.
void draw_portrait(UiCtx& ui, const data::ObjectDef& def, uint32_t tex1, uint32_t tex2, float x, float y,
                   float scale);

}  // namespace qlm::app
