#pragma once
// The asset manifest (manifest.json): the sprite sheets cut into cells, the animated character
// sheets, models, definition files, fonts, title screen and emotes that start-up loads.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/error.hpp"
#include "base/result.hpp"

namespace qlm::assets {

// The direction in which an animated character's sheet is laid out.
enum class Dir : uint8_t { right = 0, down = 1 };

// A sheet whose cells are addressed by index; without `file` an image set without a sheet.
struct ImageSetDef {
  std::string name;
  std::optional<std::string> file;
  uint32_t w = 0;  // cell size in pixels
  uint32_t h = 0;
};

struct AnimatedCharDef {
  std::string name;
  std::string file;
  std::optional<std::string> mask;
  uint32_t w = 0;  // frame size in pixels
  uint32_t h = 0;
  uint32_t sheet_w = 0;  // size of one character's block of frames
  uint32_t sheet_h = 0;
  Dir dir = Dir::right;
};

struct ModelDef {
  std::string name;
  std::string file;
};

struct Fonts {
  std::string regular;  // font 0
  std::string bold;     // font 1
};

struct Screens {
  std::optional<std::string> title;
};

struct EmoteDef {
  std::string code;                                     // the chat word shown as this emote
  std::vector<std::pair<std::string, uint32_t>> frames;  // (image-set name, cell index) per frame
  float scale = 1.0f;
};

struct Manifest {
  std::vector<ImageSetDef> image_sets;
  std::vector<AnimatedCharDef> animated_chars;
  std::vector<ModelDef> models;
  std::string particles;  // empty: no particle file
  std::vector<std::string> ground_xml;
  std::vector<std::string> object_xml;
  std::vector<std::string> region_xml;
  Fonts fonts;
  Screens screens;
  std::vector<EmoteDef> emotes;

  // The sheet files the sprite loading reads, each once, in first-offered order: the image sets'
  // files, then each animated character's file and mask. The views borrow this manifest's texts.
  std::vector<std::string_view> image_files() const;
};

// Reads the manifest file's bytes exactly as they are (a byte-order mark is an error). Errors are
// the Json variant with path "manifest.json".
base::Result<Manifest, AssetError> parse_manifest(std::span<const uint8_t> bytes);

}  // namespace qlm::assets
