#pragma once
// Row readers over a parsed reply's root: each skips the children that are not its element and
// reads the next one, advancing `position` (start with the root's first child).

#include <optional>

#include "net/fame_replies.hpp"
#include "net/reply_xml.hpp"

namespace qlm::net {

std::optional<FameListEntry> read_fame_list_entry(pugi::xml_node root, pugi::xml_node& position);
std::optional<RecentDeath> read_recent_death(pugi::xml_node root, pugi::xml_node& position);
std::optional<GuildMember> read_guild_member(pugi::xml_node root, pugi::xml_node& position);

}  // namespace qlm::net
