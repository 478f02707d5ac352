#pragma once
// AssetError: the one error of asset loading, with its display texts.

#include <cstdint>
#include <string>

#include "base/json.hpp"

namespace qlm::assets {

struct AssetError {
  enum class Kind : uint8_t { Io, Json, Image, NotFound };

  Kind kind = Kind::Io;
  std::string path;               // Io: the full path tried; Json, Image: the file's name
  std::string message;            // Io: the system's text; Image: the decoder's; NotFound: the reason
  base::json::JsonError json;     // Json: the reader's error

  static AssetError io(std::string path, std::string message);
  static AssetError json_error(std::string path, base::json::JsonError error);
  static AssetError image(std::string path, std::string message);
  static AssetError not_found(std::string reason);

  // The display text: "{path}: {message}" (Io, Image), "{path}: {reader's text}" (Json),
  // "no assets found: {reason}" (NotFound).
  std::string fmt() const;
};

}  // namespace qlm::assets
