#pragma once
// Readers of the account service's fame, death and guild replies, and of the graveyard link of a
// news item. Like the character list reader they never fail on content; unlike it they read any
// root element.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "net/account_replies.hpp"

namespace qlm::net {

struct FameBonus {
  std::string description;  // attribute desc, else id, unchanged
  int32_t amount = 0;
};

struct FameStat {
  std::string name;
  int64_t value = 0;
};

// The memorial of one dead character ("/char/fame").
struct CharFameReply {
  int32_t base_fame = 0;
  int32_t total_fame = 0;
  std::string killed_by;
  uint16_t object_type = 0;  // the class
  int32_t level = 0;
  std::vector<FameBonus> bonuses;
  std::vector<FameStat> stats;  // every other child with an integer text, by its name
};

// Who a legends row or a recent death is about, and how the character looked.
struct FameRowCharacter {
  int32_t account_id = 0;
  int32_t char_id = 0;
  std::string name;
  uint16_t object_type = 0;  // the class
  int32_t tex1 = 0;
  int32_t tex2 = 0;
  int32_t texture = 0;
};

// One row of the legends ("/fame/list").
struct FameListEntry {
  FameRowCharacter character;
  std::vector<int32_t> equipment;
  int32_t total_fame = 0;
};

// One recent death ("/fame/recent"); it has no equipment.
struct RecentDeath {
  FameRowCharacter character;
  int32_t level = 0;
  int32_t total_fame = 0;
  std::string killer;
  std::string world;
  int64_t ago = 0;  // seconds
};

struct GuildMember {
  std::string name;
  int32_t rank = 0;
  int32_t fame = 0;
  int64_t last_seen = 0;
  bool operator==(const GuildMember&) const = default;
};

// "/guild/listMembers".
struct GuildMemberList {
  std::string guild_name;  // attribute name of the root, unchanged
  std::vector<GuildMember> members;  // in the reply's order
  bool operator==(const GuildMemberList&) const = default;
};

// The potion storage ("/account/grabPotions"): at most eight stored amounts and their limit.
struct IntListReply {
  std::vector<int32_t> values;
  int32_t limit = 50;
};

base::Result<CharFameReply> parse_char_fame(std::string_view reply);
base::Result<std::vector<FameListEntry>> parse_fame_list(std::string_view reply);
base::Result<std::vector<RecentDeath>> parse_recent_deaths(std::string_view reply);
base::Result<GuildMemberList> parse_guild_members(std::string_view reply);
base::Result<IntListReply> parse_int_list_reply(std::string_view reply);

// The character id of a graveyard link "fame:<decimal 32-bit number>"; nothing otherwise.
std::optional<int32_t> parse_fame_link(const NewsItem& item);

}  // namespace qlm::net
