#pragma once
// Hashes of the sprite store's and the caches' maps. Names from the manifest are probed with a
// plain fast hash; keys that outside text can choose (emote words from chat, the characters of
// the glyph cache) go through a hash with a random key per map, so no one can line them up in
// one bucket.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qlm::app {

// Keys of the caches whose entries are compared whole: a value's bytes, and a text with its length.
template <class T>
void append_key_bytes(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}
inline void append_key_text(std::string& key, std::string_view text) {
  append_key_bytes(key, text.size());
  key += text;
}

// Transparent so that maps keyed by std::string can be probed with a string_view.
struct FastTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class Value>
using FastTextMap = std::unordered_map<std::string, Value, FastTextHash, std::equal_to<>>;

// A fresh random key, drawn from the system's generator.
inline uint64_t random_hash_key() {
  std::random_device device;
  return (uint64_t{device()} << 32) ^ device();
}

// One step of a keyed 64-bit mix (multiply and fold); `state` starts as the map's key.
constexpr uint64_t hash_mix(uint64_t state, uint64_t value) {
  state ^= value + 0x9E3779B97F4A7C15ull + (state << 6) + (state >> 2);
  state *= 0xBF58476D1CE4E5B9ull;
  return state ^ (state >> 31);
}

struct KeyedTextHash {
  using is_transparent = void;
  uint64_t key = random_hash_key();
  size_t operator()(std::string_view text) const {
    uint64_t state = hash_mix(key, text.size());
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
      uint64_t word = 0;
      for (size_t b = 0; b < 8; ++b) word |= uint64_t{static_cast<uint8_t>(text[i + b])} << (8 * b);
      state = hash_mix(state, word);
    }
    uint64_t tail = 0;
    for (size_t b = 0; i + b < text.size(); ++b) tail |= uint64_t{static_cast<uint8_t>(text[i + b])} << (8 * b);
    return static_cast<size_t>(hash_mix(state, tail));
  }
};
template <class Value>
using KeyedTextMap = std::unordered_map<std::string, Value, KeyedTextHash, std::equal_to<>>;

}  // namespace qlm::app
