#pragma once
// The menus' pending account-service request.

#include "net/reply_slot.hpp"

#include <cstdint>
#include <memory>

namespace qlm::app {

struct AccountRequest {
  enum class Kind : uint8_t { CharList = 0, CharFame = 8 };
  Kind kind = Kind::CharList;
  bool auto_play = false;  // CharList: enter the world with the first living character
  std::shared_ptr<net::ReplySlot> reply;
};

}  // namespace qlm::app
