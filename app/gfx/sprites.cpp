/*
 * Loads the sheets of a manifest in two stages. decode_sheets reads and decodes the files and
 * works out each sheet's cell unit without touching the renderer; pack_sprites then cuts the
 * sheets into tiles, packs them into the atlas and builds the catalogues that refer to sheets by
 * index. A failed read or decode travels inside the decoded sheets and surfaces only in
 * pack_sprites. Both stages must be given the same manifest, because the catalogue look-ups assume
 * that every file it names has been loaded.
 */
#include "gfx/sprites.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <numeric>

#include "base/log.hpp"
#include "render/renderer.hpp"

namespace qlm::app {
namespace {

using Clock = std::chrono::steady_clock;

// One more than the largest uint32_t, so a unit held here exceeds any page side passed to
// tile_size_for_unit. Folding further sizes in keeps it here, as a common multiple is never
// smaller than its operands.
constexpr uint64_t kUnitCap = uint64_t{1} << 32;

// lcm(u, max(a, 1)) held at kUnitCap; both operands are at most 2^32, so the product cannot
// overflow 64 bits.
uint64_t fold_lcm(uint64_t u, uint32_t a) {
  const uint64_t b = std::max<uint32_t>(a, 1);
  // Divides before multiplying to keep the product small: for 16 and 24 the gcd is 8, giving 24 *
  // 2 = 48. A size of 0 counts as 1 and leaves the unit unchanged.
  const uint64_t l = b * (u / std::gcd(u, b));
  return std::min(l, kUnitCap);
}

// Truncates toward zero, so 1.9 ms is logged as 1.
int64_t whole_ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

}  // namespace

// The tile sides must not be zero, since they are divisors here; sizes from tile_size_for_unit are
// at least one unit. Tiles packed before a failure stay in sheet.tiles, so a sheet that failed is
// not to be used.
base::Status pack_sheet_tiles(std::string_view name, Sheet& sheet, TileSize tile, const TilePacker& pack) {
  const Image& image = sheet.image;
  sheet.tile_w = tile.w;
  sheet.tile_h = tile.h;
  // Rounds up so that a partial last column still gets a tile: width 100 with 48-pixel tiles gives
  // 147 / 48 = 3 columns.
  sheet.tiles_per_row = (image.width + tile.w - 1) / tile.w;
  const uint32_t rows = (image.height + tile.h - 1) / tile.h;
  sheet.tiles.reserve(size_t{sheet.tiles_per_row} * rows);
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < sheet.tiles_per_row; ++c) {
      auto rect = pack(crop_clamped(image, c * tile.w, r * tile.h, tile.w, tile.h));
      if (!rect) return base::Error{fmt::format("{}: atlas full", name)};
      sheet.tiles.push_back(*rect);
    }
  }
  return {};
}

namespace {

ImageSet image_set_entry(const assets::ImageSetDef& def, const FastTextMap<uint32_t>& sheet_of,
                         const std::vector<Sheet>& sheets) {
  ImageSet set{std::nullopt, def.w, def.h, 1, 1};
  if (!def.file) return set;
  // Dereferenced without a check, so the sheet must already be registered. pack_sprites ensures
  // this by returning on any failed sheet before it builds the catalogues.
  const uint32_t s = sheet_of.find(*def.file)->second;
  set.sheet = s;
  // A zero cell size gives no cells rather than a division by zero.
  if (def.w == 0 || def.h == 0) {
    set.cols = set.count = 0;
    return set;
  }
  // Rounds down, unlike the tile count: a 100 by 64 sheet with 16 by 16 cells has 6 columns and 24
  // cells, and the 4 pixels left over on the right belong to no cell.
  set.cols = sheets[s].image.width / def.w;
  set.count = set.cols * (sheets[s].image.height / def.h);
  return set;
}

AnimatedSheet animated_entry(const assets::AnimatedCharDef& def, const FastTextMap<uint32_t>& sheet_of,
                             const std::vector<Sheet>& sheets) {
  AnimatedSheet entry;
  entry.sheet = sheet_of.find(def.file)->second;
  if (def.mask) entry.mask = sheet_of.find(*def.mask)->second;
  entry.w = def.w;
  entry.h = def.h;
  entry.block_w = def.sheet_w;
  entry.block_h = def.sheet_h;
  entry.dir = def.dir;
  const Image& image = sheets[entry.sheet].image;
  if (def.sheet_w == 0 || def.sheet_h == 0) {
    entry.cols = 1;  // no characters, and no division by zero
    entry.count = 0;
    return entry;
  }
  // A sheet narrower than one block still counts as one column. With blocks 48 by 64, a sheet 40
  // by 128 gives cols 1 and count 2.
  entry.cols = std::max(image.width / def.sheet_w, 1u);
  entry.count = (image.height / def.sheet_h) * entry.cols;
  return entry;
}

}  // namespace

void fold_cell_size(CellUnit& unit, uint32_t w, uint32_t h) {
  unit.w = fold_lcm(unit.w, w);
  unit.h = fold_lcm(unit.h, h);
}

std::optional<TileSize> tile_size_for_unit(CellUnit unit, uint32_t m) {
  if (unit.w > m || unit.h > m || m == 0) return std::nullopt;
  // Narrowing loses nothing here, as both sides were just found to be no larger than the 32-bit m.
  const auto w = static_cast<uint32_t>(unit.w), h = static_cast<uint32_t>(unit.h);
  // With m = 1023 and a unit side of 48 the remainder is 15, so the tile side is 1008, or 21
  // units.
  return TileSize{m - m % w, m - m % h};
}

DecodedSheets decode_sheets(const assets::AssetSource& source, const assets::Manifest& manifest) {
  DecodedSheets decoded;
  const std::vector<std::string_view> names = manifest.image_files();
  const Clock::time_point fetch_start = Clock::now();
  std::vector<base::Result<assets::Bytes, assets::AssetError>> reads;
  reads.reserve(names.size());
  // Every file is read before any is decoded, which lets the two times be measured apart. A failed
  // read is kept in its slot, and reads[i] stays matched to names[i].
  for (std::string_view name : names) reads.push_back(source.read(name));
  decoded.fetch_time = Clock::now() - fetch_start;

  FastTextMap<CellUnit> units;
  // Each file starts with a 1 by 1 unit, so the look-ups below find an entry, and a sheet that no
  // cell size applies to gets tiles as large as the page allows.
  for (std::string_view name : names) units.emplace(name, CellUnit{});
  for (const assets::ImageSetDef& set : manifest.image_sets) {
    if (set.file) fold_cell_size(units.find(*set.file)->second, set.w, set.h);
  }
  for (const assets::AnimatedCharDef& character : manifest.animated_chars) {
    // The mask is folded with the same sizes as the main sheet; a null pointer stands for a
    // character without one.
    for (const std::string* file : {&character.file, character.mask ? &*character.mask : nullptr}) {
      if (!file) continue;
      CellUnit& unit = units.find(*file)->second;
      // Block and frame sizes both go in, so tile edges fall on the boundaries of both. A block
      // width of 96 with a frame width of 36 gives 288.
      fold_cell_size(unit, character.sheet_w, character.sheet_h);
      fold_cell_size(unit, character.w, character.h);
    }
  }

  // Up to the first failure: the sheets after it are never packed.
  for (size_t i = 0; i < names.size(); ++i) {
    // The entry is added before the outcome is known, so a failure is recorded as the last sheet,
    // under its own name.
    DecodedSheet& sheet = decoded.sheets.emplace_back();
    sheet.name = std::string(names[i]);
    sheet.unit = units.find(names[i])->second;
    if (!reads[i]) {
      sheet.image = base::Error{reads[i].error().fmt()};
      break;
    }
    const Clock::time_point decode_start = Clock::now();
    auto image = assets::decode_image(names[i], *reads[i]);
    decoded.decode_time += Clock::now() - decode_start;
    // Releasing each file once it is decoded keeps the encoded bytes and the pixels of all sheets
    // from being held together.
    reads[i] = assets::Bytes{};  // the file's bytes are no longer needed
    if (!image) {
      sheet.image = base::Error{image.error().fmt()};
      break;
    }
    sheet.image = std::move(image).value();
  }
  return decoded;
}

base::Result<Sprites> pack_sprites(const assets::Manifest& manifest, DecodedSheets decoded,
                                   render::Renderer& renderer) {
  Sprites sprites;
  FastTextMap<uint32_t> sheet_of;
  Clock::duration atlas_time{};
  const uint32_t m = renderer.page_size - 1;
  for (DecodedSheet& decoded_sheet : decoded.sheets) {
    const std::string_view name = decoded_sheet.name;
    // Checked in sheet order, so an earlier sheet that does not fit the atlas is reported ahead of
    // a later sheet's read or decode error.
    if (!decoded_sheet.image) return decoded_sheet.image.take_error();

    const Clock::time_point atlas_start = Clock::now();
    const CellUnit unit = decoded_sheet.unit;
    const auto tile = tile_size_for_unit(unit, m);
    if (!tile) return base::Error{fmt::format("{}: a {}×{} tile doesn't fit an atlas page", name, unit.w, unit.h)};
    Sheet sheet;
    sheet.image = std::move(decoded_sheet.image).value();
    const auto packed = pack_sheet_tiles(name, sheet, *tile, [&](Image tile_image) { return pack(renderer, std::move(tile_image)); });
    if (!packed) return packed.error();
    atlas_time += Clock::now() - atlas_start;

    // The index is taken before the push, so it equals the position the sheet is about to get. The
    // catalogues store these indices, so the order of sprites.sheets must not change afterwards.
    sheet_of.emplace(name, static_cast<uint32_t>(sprites.sheets.size()));
    sprites.sheets.push_back(std::move(sheet));
  }
  base::log("quillmoor::sprites")
      .info("sheets: fetch {} ms, decode {} ms, atlas {} ms", whole_ms(decoded.fetch_time),
            whole_ms(decoded.decode_time), whole_ms(atlas_time));

  for (const assets::ImageSetDef& def : manifest.image_sets) {
    // When a name occurs twice in the manifest, the later definition replaces the earlier one; the
    // same holds for characters and emotes below.
    sprites.image_sets.insert_or_assign(def.name, image_set_entry(def, sheet_of, sprites.sheets));
  }
  for (const assets::AnimatedCharDef& def : manifest.animated_chars) {
    sprites.animated.insert_or_assign(def.name, animated_entry(def, sheet_of, sprites.sheets));
  }
  for (const assets::EmoteDef& def : manifest.emotes) {
    sprites.emotes.insert_or_assign(def.code, Emote{def.code, def.frames, def.scale});
  }
  return sprites;
}

base::Result<Sprites> load_sprites(const assets::AssetSource& source, const assets::Manifest& manifest,
                                   render::Renderer& renderer) {
  return pack_sprites(manifest, decode_sheets(source, manifest), renderer);
}

}  // namespace qlm::app
