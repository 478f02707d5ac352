#pragma once
// Texture references of object, ground and particle definitions: which picture to draw, read
// once from the definition's children and chosen among at draw time by a seed.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/element.hpp"

namespace qlm::data {

struct SheetCell {
  std::string file;   // an image set or animated-character sheet of the manifest; empty when not given
  int32_t index = 0;  // cell number in that sheet

  bool operator==(const SheetCell&) const = default;
};

enum class TextureKind : uint8_t {
  Texture = 0,          // `cell` of an image set
  AnimatedTexture = 1,  // `cell` of an animated-character sheet (index = character number)
  RandomTexture = 2,    // one of `choices`, picked by resolve
  RemoteTexture = 3,    // the assets hold no picture for it
  Empty = 4,
};

struct TextureRef {
  std::optional<SheetCell> mask;
  TextureKind kind = TextureKind::Empty;
  SheetCell cell;                              // Texture and AnimatedTexture
  std::vector<TextureRef> choices;             // RandomTexture
  std::map<int32_t, TextureRef> alternatives;  // from "AltTexture" children, by id

  // The reference to draw: follows random choices with seed mod count (never negative), the same
  // seed at every level. An empty random list is returned as it is.
  const TextureRef& resolve(int32_t seed) const;
  // The alternative with this id, or null.
  const TextureRef* alternative(int32_t id) const;
};

SheetCell parse_sheet_cell(const std::vector<Element>& children);

// Reads the texture of a definition, frame, alternative or texture element. Never fails: without
// any texture the kind is Empty.
TextureRef parse_texture_ref(const Element& element);
// parse_texture_ref of the first child named `tag`; none without such a child.
std::optional<TextureRef> parse_child_texture_ref(const Element& element, std::string_view tag);

}  // namespace qlm::data
