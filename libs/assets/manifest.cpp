/*
 * Turns the manifest's JSON text into a Manifest and lists the sheet files it names. The
 * describe_json overloads tie JSON keys to struct members and say which may be missing.
 * parse_manifest reads by them and then checks what the types alone cannot rule out, cells of no
 * pixels. Both kinds of failure leave with the path manifest.json and a position, which for the
 * second is found by searching the text again for the entry's name.
 */
#include "assets/manifest.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "base/json.hpp"

namespace qlm::assets {

namespace json = base::json;

// The words are matched exactly as spelled: `Right` or an empty string is refused.
constexpr auto describe_json(json::Tag<Dir>) {
  return json::enumeration(json::variant("right", Dir::right), json::variant("down", Dir::down));
}

constexpr auto describe_json(json::Tag<ImageSetDef>) {
  // The order of the fields counts, since a record may also be written as an array: ["a", null, 1,
  // 1] fills name, file, w and h by position. `file` may be absent or null.
  return json::record("ImageSetDef", json::required("name", &ImageSetDef::name),
                      json::optional("file", &ImageSetDef::file), json::required("w", &ImageSetDef::w),
                      json::required("h", &ImageSetDef::h));
}

constexpr auto describe_json(json::Tag<AnimatedCharDef>) {
  return json::record("AnimatedCharDef", json::required("name", &AnimatedCharDef::name),
                      json::required("file", &AnimatedCharDef::file), json::optional("mask", &AnimatedCharDef::mask),
                      json::required("w", &AnimatedCharDef::w), json::required("h", &AnimatedCharDef::h),
                      json::required("sheet_w", &AnimatedCharDef::sheet_w),
                      json::required("sheet_h", &AnimatedCharDef::sheet_h),
                      json::required("dir", &AnimatedCharDef::dir));
}

constexpr auto describe_json(json::Tag<ModelDef>) {
  return json::record("ModelDef", json::required("name", &ModelDef::name), json::required("file", &ModelDef::file));
}

constexpr auto describe_json(json::Tag<Fonts>) {
  return json::record("Fonts", json::required("regular", &Fonts::regular), json::required("bold", &Fonts::bold));
}

constexpr auto describe_json(json::Tag<Screens>) {
  return json::record("Screens", json::defaulted("title", &Screens::title));
}

constexpr auto describe_json(json::Tag<EmoteDef>) {
  return json::record("EmoteDef", json::required("code", &EmoteDef::code),
                      json::required("frames", &EmoteDef::frames), json::defaulted("scale", &EmoteDef::scale));
}

constexpr auto describe_json(json::Tag<Manifest>) {
  // The two defaulted members stand last, so an array of eight values is a complete manifest; with
  // seven, `fonts` is missing and the read fails.
  return json::record(
      "Manifest", json::required("image_sets", &Manifest::image_sets),
      json::required("animated_chars", &Manifest::animated_chars), json::required("models", &Manifest::models),
      json::required("particles", &Manifest::particles), json::required("ground_xml", &Manifest::ground_xml),
      json::required("object_xml", &Manifest::object_xml), json::required("region_xml", &Manifest::region_xml),
      json::required("fonts", &Manifest::fonts), json::defaulted("screens", &Manifest::screens),
      json::defaulted("emotes", &Manifest::emotes));
}

std::vector<std::string_view> Manifest::image_files() const {
  std::vector<std::string_view> files;
  std::unordered_set<std::string_view> offered;
  const auto offer = [&](std::string_view file) {
    // insert reports false for a file already offered, so a repeated name keeps its first place:
    // a.png, b.png, b.png, m.png gives a.png, b.png, m.png.
    if (offered.insert(file).second) files.push_back(file);
  };
  for (const ImageSetDef& set : image_sets) {
    if (set.file) offer(*set.file);
  }
  for (const AnimatedCharDef& character : animated_chars) {
    offer(character.file);
    if (character.mask) offer(*character.mask);
  }
  return files;
}

namespace {

// Where an entry's quoted name first stands in the file's text, for the error's position (line 1,
// column 0 when it is not found as written).
json::JsonError error_at_name(std::string_view text, std::string_view name, std::string message) {
  json::JsonError error{std::move(message), 1, 0};
  // The quotes are part of the search, so that `a` is not found inside "ab".
  const size_t at = text.find(fmt::format("\"{}\"", name));
  if (at == std::string_view::npos) return error;
  const std::string_view before = text.substr(0, at);
  error.line = uint32_t(std::count(before.begin(), before.end(), '\n') + 1);
  const size_t line_start = before.rfind('\n');
  // Columns count bytes from 1. With the line's first character at offset 2 and the name's opening
  // quote at offset 26, the column is 26 - 2 + 1 = 25.
  error.column = uint32_t(at - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1);
  return error;
}

// A sheet cut into cells (or characters' blocks) of no pixels cannot be cut at all, and would draw
// nothing: refused, naming the entry, as a broken value is. An image set without a sheet has no
// cells to cut.
std::optional<json::JsonError> find_empty_cells(std::string_view text, const Manifest& manifest) {
  const auto check = [&](std::string_view what, const std::string& name, uint32_t w,
                         uint32_t h) -> std::optional<json::JsonError> {
    if (w > 0 && h > 0) return std::nullopt;
    return error_at_name(
        text, name, fmt::format("{} `{}` of {}x{} pixels; each side must be at least 1", what, name, w, h));
  };
  for (const ImageSetDef& set : manifest.image_sets) {
    if (!set.file) continue;
    if (auto empty = check("image set with cells", set.name, set.w, set.h)) return empty;
  }
  for (const AnimatedCharDef& character : manifest.animated_chars) {
    // For characters the size tested is that of a whole block, sheet_w by sheet_h.
    if (auto empty =
            check("animated character with blocks", character.name, character.sheet_w, character.sheet_h)) {
      return empty;
    }
  }
  return std::nullopt;
}

}  // namespace

base::Result<Manifest, AssetError> parse_manifest(std::span<const uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto manifest = json::read<Manifest>(text);
  if (!manifest.ok()) return AssetError::json_error("manifest.json", manifest.take_error());
  // Needs the parsed values, so it comes after a successful read; the text goes along for the
  // position. The first empty entry ends the search, image sets before characters.
  if (auto empty = find_empty_cells(text, manifest.value()))
    return AssetError::json_error("manifest.json", *empty);
  return std::move(manifest).value();
}

}  // namespace qlm::assets
