/*
 * Makes asset errors and their display text. Each factory sets the kind and fills just the fields
 * that kind uses, leaving the others empty, and fmt() picks the fields to print by that kind.
 */
#include "assets/error.hpp"

#include <fmt/format.h>

#include <utility>

namespace qlm::assets {

AssetError AssetError::io(std::string path, std::string message) {
  return {Kind::Io, std::move(path), std::move(message), {}};
}

AssetError AssetError::json_error(std::string path, base::json::JsonError error) {
  return {Kind::Json, std::move(path), {}, std::move(error)};
}

AssetError AssetError::image(std::string path, std::string message) {
  return {Kind::Image, std::move(path), std::move(message), {}};
}

AssetError AssetError::not_found(std::string reason) { return {Kind::NotFound, {}, std::move(reason), {}}; }

std::string AssetError::fmt() const {
  switch (kind) {
    case Kind::Io:
    case Kind::Image: return fmt::format("{}: {}", path, message);
    case Kind::Json: return fmt::format("{}: {}", path, json.text());
    // NotFound carries no path; its text comes after the switch, so the function always ends in a
    // return.
    case Kind::NotFound: break;
  }
  return fmt::format("no assets found: {}", message);
}

}  // namespace qlm::assets
