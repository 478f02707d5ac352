#pragma once
// What a new game session is started with: where to connect, the greeting, and what the world
// server is to do once greeted.

#include "proto/client_packet.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace qlm::app {

// Where a session connects: the world server, over the WebSocket relay when there is one.
struct ConnectTarget {
  std::string host;
  std::optional<std::string> relay;  // "wss://.../ws"; none: plain TCP
  uint16_t port = 0;
  bool operator==(const ConnectTarget&) const = default;
};

struct LoadCharacter {
  int32_t char_id = 0;
  bool operator==(const LoadCharacter&) const = default;
};
struct CreateCharacter {
  uint16_t class_type = 0;
  uint16_t skin_type = 0;
  bool operator==(const CreateCharacter&) const = default;
};
using CharacterChoice = std::variant<LoadCharacter, CreateCharacter>;

// The record form of the log: "Load { char_id: 12 }", "Create { class_type: 782, skin_type: 0 }".
std::string choice_text(const CharacterChoice& choice);

// The character id a choice plays: the loaded one, or -1 for a new character.
int32_t chosen_char_id(const CharacterChoice& choice);

struct GameStart {
  ConnectTarget target;
  proto::client::Hello hello;
  CharacterChoice choice;
};

}  // namespace qlm::app
