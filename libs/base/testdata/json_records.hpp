/*
 * Describes an enumeration and two records to the JSON reader through constexpr describe_json
 * overloads, Sample holding a Place and a Side. Each overload is chosen by its Tag argument and
 * sits in the namespace of its type, where argument-dependent lookup through Tag<T> can find it.
 */
#pragma once
// Records that use every member kind and presence of the JSON reader, for its tests.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace sample {

namespace json = qlm::base::json;

enum class Side { left, right };
constexpr auto describe_json(json::Tag<Side>) {
  return json::enumeration(json::variant("left", Side::left), json::variant("right", Side::right));
}

struct Place {
  int32_t x = 0;
  uint16_t port = 0;
  bool open = false;
};
constexpr auto describe_json(json::Tag<Place>) {
  return json::record("Place", json::required("x", &Place::x), json::required("port", &Place::port),
                      json::required("open", &Place::open));
}

// Every kind of member, and every kind of presence.
struct Sample {
  std::string name;
  std::optional<std::string> note;
  std::vector<uint8_t> key;
  std::optional<Place> place;
  std::vector<std::pair<std::string, uint32_t>> frames;
  Side side = Side::left;
  uint64_t size = 0;
  float scale = 1.0f;
};
// The two std::optional members are described as optional, and `scale`, a plain float that starts
// at 1.0, as defaulted; the others are required. A new member needs an entry here as well as in
// the struct.
constexpr auto describe_json(json::Tag<Sample>) {
  return json::record("Sample", json::required("name", &Sample::name), json::optional("note", &Sample::note),
                      json::required("key", &Sample::key), json::optional("place", &Sample::place),
                      json::required("frames", &Sample::frames), json::required("side", &Sample::side),
                      json::required("size", &Sample::size), json::defaulted("scale", &Sample::scale));
}

}  // namespace sample
