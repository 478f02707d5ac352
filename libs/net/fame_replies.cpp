/*
 * Reads XML replies about fame, deaths and guilds, plain lists of integers, and fame links in news
 * items. Each parse function passes read_reply a lambda that receives the root element and builds
 * the result. The row lists share read_rows, which calls a row reader repeatedly while a cursor
 * moves along the root's children; the readers can also be called one row at a time with a cursor
 * the caller keeps.
 */
#include "net/fame_replies.hpp"

#include <charconv>

#include "base/unicode.hpp"
#include "net/reply_rows.hpp"

namespace qlm::net {
namespace {

// These root children are either read by parse_char_fame on their own or, like CreatedOn, left
// out; without this check a numeric one such as BaseFame would also be listed among the
// statistics.
bool is_never_a_statistic(std::string_view name) {
  for (const std::string_view other : {"Char", "Bonus", "BaseFame", "TotalFame", "KilledBy", "CreatedOn"}) {
    if (name == other) return true;
  }
  return false;
}

// The next child element named `name` from `position` on, advancing past it.
pugi::xml_node next_named(pugi::xml_node& position, std::string_view name) {
  // The cursor is left just past the match, so repeated calls return the matches in document order
  // and skip other nodes. At the end it becomes null, and further calls keep returning an empty
  // node.
  for (; position; position = position.next_sibling()) {
    if (position.type() == pugi::node_element && local_name(position) == name) {
      const pugi::xml_node found = position;
      position = position.next_sibling();
      return found;
    }
  }
  return {};
}

FameRowCharacter read_row_character(pugi::xml_node e) {
  return {attribute_i32(e, "accountId"), attribute_i32(e, "charId"), child_string(e, "Name"),
          child_object_type(e, "ObjectType"), child_i32(e, "Tex1"), child_i32(e, "Tex2"), child_i32(e, "Texture")};
}

// Collects rows until the reader returns nullopt. The reader must move `position` forward on each
// call, or the loop would not end.
template <class Row>
std::vector<Row> read_rows(pugi::xml_node root, std::optional<Row> (*read)(pugi::xml_node, pugi::xml_node&)) {
  std::vector<Row> rows;
  pugi::xml_node position = root.first_child();
  while (auto row = read(root, position)) rows.push_back(std::move(*row));
  return rows;
}

}  // namespace

// The root parameter is unused because the cursor alone says where to go on; it is there to match
// the function pointer type that read_rows takes.
std::optional<FameListEntry> read_fame_list_entry(pugi::xml_node, pugi::xml_node& position) {
  const pugi::xml_node e = next_named(position, "FameListElem");
  if (!e) return std::nullopt;
  return FameListEntry{read_row_character(e), child_equipment(e, "Equipment"), child_i32(e, "TotalFame")};
}

std::optional<RecentDeath> read_recent_death(pugi::xml_node, pugi::xml_node& position) {
  const pugi::xml_node e = next_named(position, "Death");
  if (!e) return std::nullopt;
  return RecentDeath{read_row_character(e),      child_i32(e, "Level"),   child_i32(e, "TotalFame"),
                     child_string(e, "Killer"), child_string(e, "World"), child_i64(e, "Ago")};
}

std::optional<GuildMember> read_guild_member(pugi::xml_node, pugi::xml_node& position) {
  const pugi::xml_node e = next_named(position, "Member");
  if (!e) return std::nullopt;
  return GuildMember{child_string(e, "Name"), child_i32(e, "Rank"), child_i32(e, "Fame"), child_i64(e, "LastSeen")};
}

base::Result<CharFameReply> parse_char_fame(std::string_view reply) {
  return read_reply(reply, [](pugi::xml_node root) -> base::Result<CharFameReply> {
    CharFameReply out;
    out.base_fame = child_i32(root, "BaseFame");
    out.total_fame = child_i32(root, "TotalFame");
    out.killed_by = child_string(root, "KilledBy");
    const pugi::xml_node character = first_child_named(root, "Char");
    out.object_type = child_object_type(character, "ObjectType");
    out.level = child_i32(character, "Level");
    // Bonuses and statistics are picked up in one pass, each keeping its document order. An
    // element that is neither Bonus nor one of the excluded names is tried as a statistic, so new
    // statistic names need no change here.
    for (const pugi::xml_node element : root.children()) {
      if (element.type() != pugi::node_element) continue;
      const std::string_view name = local_name(element);
      if (name == "Bonus") {
        // The id stands in for a missing desc; with neither, the description is empty.
        auto description = reply_attribute(element, "desc");
        if (!description) description = reply_attribute(element, "id");
        const auto text = element_text(element);
        const auto amount = text ? parse_reply_int(*text) : std::nullopt;
        // A bonus without a readable amount is still listed, with 0, whereas a statistic without a
        // readable number is dropped.
        out.bonuses.push_back({std::string(description.value_or("")), low_32(amount.value_or(0))});
      } else if (!is_never_a_statistic(name)) {
        const auto text = element_text(element);
        if (const auto value = text ? parse_reply_int(*text) : std::nullopt) {
          out.stats.push_back({std::string(name), *value});
        }
      }
    }
    return out;
  });
}

base::Result<std::vector<FameListEntry>> parse_fame_list(std::string_view reply) {
  return read_reply(reply, [](pugi::xml_node root) -> base::Result<std::vector<FameListEntry>> {
    return read_rows(root, read_fame_list_entry);
  });
}

base::Result<std::vector<RecentDeath>> parse_recent_deaths(std::string_view reply) {
  return read_reply(reply, [](pugi::xml_node root) -> base::Result<std::vector<RecentDeath>> {
    return read_rows(root, read_recent_death);
  });
}

base::Result<GuildMemberList> parse_guild_members(std::string_view reply) {
  return read_reply(reply, [](pugi::xml_node root) -> base::Result<GuildMemberList> {
    return GuildMemberList{std::string(reply_attribute(root, "name").value_or("")), read_rows(root, read_guild_member)};
  });
}

base::Result<IntListReply> parse_int_list_reply(std::string_view reply) {
  return read_reply(reply, [](pugi::xml_node root) -> base::Result<IntListReply> {
    IntListReply out;
    for (const auto& piece : parse_reply_list(element_text(root).value_or(""))) {
      // An unreadable piece becomes 0 instead of being skipped, since the meaning of a value
      // depends on its position: skipping one would shift the ninth into the eighth place.
      out.values.push_back(low_32(piece.value_or(0)));
    }
    // The ninth value, when there is one, is the limit; only the first eight are amounts.
    if (out.values.size() >= 9) {
      // Has to be read before the resize cuts it off. Of ten values, the first eight stay, the
      // ninth becomes the limit and the tenth is dropped; with eight or fewer, `limit` keeps its
      // default.
      out.limit = out.values[8];
      out.values.resize(8);
    }
    return out;
  });
}

// Accepts "fame:" in lower case followed by one decimal number with an optional sign: "fame:+12"
// gives 12 and "fame:-5" gives -5. Other links give nullopt.
std::optional<int32_t> parse_fame_link(const NewsItem& item) {
  const std::string_view link = item.link;
  if (link.size() < 5 || link.substr(0, 5) != "fame:") return std::nullopt;
  std::string_view number = base::trim_white_space(link.substr(5));
  // std::from_chars takes a leading minus but not a plus, so the plus is removed by hand.
  const bool plus = !number.empty() && number.front() == '+';
  if (plus) number.remove_prefix(1);
  // With its plus removed, "+-5" would otherwise read as -5.
  if (number.empty() || (plus && number.front() == '-')) return std::nullopt;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value, 10);
  // The error covers text with no digits and numbers outside 32 bits, such as 2147483648; the end
  // check refuses trailing characters, as in "12a".
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

}  // namespace qlm::net
