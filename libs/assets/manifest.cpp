#include "assets/manifest.hpp"

#include <unordered_set>

#include "base/json.hpp"

namespace qlm::assets {

namespace json = base::json;

constexpr auto describe_json(json::Tag<Dir>) {
  return json::enumeration(json::variant("right", Dir::right), json::variant("down", Dir::down));
}

constexpr auto describe_json(json::Tag<ImageSetDef>) {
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

base::Result<Manifest, AssetError> parse_manifest(std::span<const uint8_t> bytes) {
  auto manifest = json::read<Manifest>(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!manifest.ok()) return AssetError::json_error("manifest.json", manifest.take_error());
  return std::move(manifest).value();
}

}  // namespace qlm::assets
