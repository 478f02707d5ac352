#pragma once
// A world connection opened on the sign-in's request thread the moment the character list says
// where the start-up will play, so that its connect and greeting overlap the graphics start-up.
// The game thread still makes every decision in its order: it takes the connection when it enters
// that world with that account and character, and otherwise the connection closes unused.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "proto/client_packet.hpp"
#include "session/game_link.hpp"
#include "session/shared_session.hpp"
#include "world/session_state.hpp"

namespace qlm::app {

struct EarlyGame {
  net::ConnectTarget target;
  std::pair<std::string, std::string> account;  // the email or guid and the password greeted with
  world::CharacterChoice choice;
  proto::client::Hello hello;  // as sent
  std::shared_ptr<SharedSession> session;
  GameLink link;
};

// Where the request thread leaves the connection for the game thread.
class EarlyGameSlot {
 public:
  // The request thread: the slot keeps the connection, unless the game has given the slot up,
  // which closes it at once.
  void offer(EarlyGame game);
  // The game thread: the connection, if one came; from now on the slot takes none.
  std::optional<EarlyGame> take();
  // The game thread: a connection offered or still to come is closed unused.
  void give_up();

 private:
  std::mutex mutex_;
  bool given_up_ = false;
  std::optional<EarlyGame> game_;
};

// The game thread's hold on a slot: letting go of it gives the slot up.
class EarlyGameHold {
 public:
  EarlyGameHold() = default;
  explicit EarlyGameHold(std::shared_ptr<EarlyGameSlot> slot) : slot_(std::move(slot)) {}
  EarlyGameHold(EarlyGameHold&& other) noexcept : slot_(std::move(other.slot_)) {}
  EarlyGameHold& operator=(EarlyGameHold&& other) noexcept {
    if (this != &other) {
      release();
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  ~EarlyGameHold() { release(); }

  explicit operator bool() const { return slot_ != nullptr; }
  // The connection, if one came; the hold is empty afterwards.
  std::optional<EarlyGame> take();

 private:
  void release();
  std::shared_ptr<EarlyGameSlot> slot_;
};

}  // namespace qlm::app
