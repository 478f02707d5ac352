#pragma once
// Readers of the account service's XML replies: the error rule, the empty success answer and
// the character list. Each is a pure function from the reply text to a record or an error text;
// missing or malformed fields take their defaults and never fail a reply.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace qlm::net {

struct CharEntry {
  int32_t id = 0;
  uint16_t object_type = 0;  // the class
  int32_t level = 0;
  bool dead = false;
  int32_t exp = 0;
  int32_t current_fame = 0;
  std::vector<int32_t> equipment;  // item type numbers, -1 for a piece without a value
  int32_t tex1 = 0;                // first dye
  int32_t tex2 = 0;                // second dye
  int32_t texture = 0;             // skin object type, 0 for the class's own look
};

struct ClassStat {
  int32_t best_level = 0;
  int32_t best_fame = 0;
};

struct NewsItem {
  std::string icon;
  std::string title;
  std::string tag_line;
  std::string link;
  int64_t date = 0;  // seconds since 1970-01-01 UTC
};

struct ServerEntry {
  std::string name;
  std::string dns;  // host name or address of the world server
  uint16_t port = 2050;
  bool admin_only = false;
  float usage = 0;
  std::string usage_text;
};

struct CharListReply {
  int32_t next_char_id = 0;
  int32_t max_num_chars = 0;
  std::vector<CharEntry> chars;
  int32_t account_id = 0;
  std::string account_name;
  int32_t credits = 0;
  int32_t next_char_slot_price = 0;
  int32_t next_char_slot_currency = 0;
  int32_t fame = 0;
  std::map<uint16_t, ClassStat> class_stats;  // by class object type
  std::vector<uint16_t> owned_skins;
  std::vector<NewsItem> news;
  std::vector<ServerEntry> servers;
};

// The trimmed text of a root `Error` element (empty when it has none); nothing for any other
// reply, a malformed one included.
std::optional<std::string> parse_error_reply(std::string_view reply);

// Success for a root `Success` element; else the error text, or "unexpected answer".
base::Status parse_success_reply(std::string_view reply);

// The character list of "/char/list"; a root other than `Chars` gives
// "expected <Chars>, got <name>".
base::Result<CharListReply> parse_chars(std::string_view reply);

}  // namespace qlm::net
