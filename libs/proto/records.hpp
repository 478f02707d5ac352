#pragma once
// Records that several packet kinds carry.
//
// Every record and packet kind lists its wire fields once, in wire order, in `fields(io)`. The
// reader, the writer and the test generators all walk that one list. A field's C++ type picks its
// encoding: uint8_t byte, bool bool, uint16_t/int16_t, int32_t/uint32_t, float f32, std::string
// string (u16 length), std::vector<uint8_t> byte list, std::vector<bool> bool list, any other
// std::vector (or StatList) a list with a signed 16-bit count, a record its own fields. The rest is said
// by name: io.short_bytes / io.short_list (8-bit count), io.bytes_u32 (32-bit count), io.long_text
// (32-bit length), io.tail (an optional tail), io.either (a value whose form a field decides) and
// io.image (width, height and their pixels).

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/container/small_vector.hpp>

// The identity of a packet kind: its one-byte wire id and its name for counters and logs.
#define QLM_PACKET_KIND(Name, id)                      \
  static constexpr uint8_t wire_id = id;               \
  static constexpr std::string_view kind_name = #Name; \
  bool operator==(const Name&) const = default

namespace qlm::proto {

// The stat types whose value is a text: 31, 62 and 122 to 141. Every other type holds an i32.
constexpr bool is_text_stat(uint8_t type) { return type == 31 || type == 62 || (type >= 122 && type <= 141); }

struct StatEntry {
  uint8_t type = 0;
  std::variant<int32_t, std::string> value;

  const int32_t* int_value() const { return std::get_if<int32_t>(&value); }
  const std::string* text_value() const { return std::get_if<std::string>(&value); }

  template <class Io>
  void fields(Io& io) {
    io(type);
    io.either(is_text_stat(type), value);
  }
  bool operator==(const StatEntry&) const = default;
};

// Stats of one object; a Tick carries a few per object, so they are kept in place up to four
// to spare the allocation.
using StatList = boost::container::small_vector<StatEntry, 4>;

struct ObjectStatus {
  int32_t object_id = 0;
  float x = 0, y = 0;
  StatList stats;

  template <class Io>
  void fields(Io& io) {
    io(object_id, x, y, stats);
  }
  bool operator==(const ObjectStatus&) const = default;
};

struct TileEntry {
  int16_t x = 0, y = 0;
  int32_t ground_type = 0;  // the world uses the low 16 bits

  template <class Io>
  void fields(Io& io) {
    io(x, y, ground_type);
  }
  bool operator==(const TileEntry&) const = default;
};

// One inventory slot: the object that holds it, the slot number and the item in it (-1: empty).
struct SlotRef {
  int32_t object_id = 0;
  uint8_t slot_id = 0;
  int32_t item_type = -1;

  template <class Io>
  void fields(Io& io) {
    io(object_id, slot_id, item_type);
  }
  bool operator==(const SlotRef&) const = default;
};

// One recorded position of the player.
struct MoveRecord {
  int32_t time = 0;
  float x = 0, y = 0;

  template <class Io>
  void fields(Io& io) {
    io(time, x, y);
  }
  bool operator==(const MoveRecord&) const = default;
};

// One slot of a trade side.
struct TradeItem {
  int32_t item_type = 0;
  int32_t slot_type = 0;
  bool tradeable = false;
  bool included = false;
  std::string data;

  template <class Io>
  void fields(Io& io) {
    io(item_type, slot_type, tradeable, included, data);
  }
  bool operator==(const TradeItem&) const = default;
};

// One offer on the market.
struct MarketOffer {
  int32_t offer_id = 0;
  uint16_t item_type = 0;
  std::string text;
  int32_t second_value = 0;
  int32_t third_value = 0;
  int32_t price = 0;     // fame for each item
  int32_t added = 0;     // when it was listed; larger is newer
  int32_t end_time = 0;  // seconds since 1970-01-01 UTC
  std::string second_text;

  template <class Io>
  void fields(Io& io) {
    io(offer_id, item_type, text, second_value, third_value, price, added, end_time, second_text);
  }
  bool operator==(const MarketOffer&) const = default;
};

}  // namespace qlm::proto
