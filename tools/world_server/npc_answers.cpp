// The server's side of the townsfolk's services: a new name of up to 10 letters is taken, and a
// guild of up to 20 letters and spaces is founded for its fee by an account in none; anything
// else is refused with a reason. Both are the account's, kept by the account service.

#include <fmt/format.h>

#include <algorithm>

#include "world_server/world_visit.hpp"

namespace qlm::tools {
namespace {

constexpr int32_t kGuildFee = 1000;  // in the account's fame, as the Guild Warden's panel says

bool is_name(std::string_view text, size_t limit, bool spaces) {
  const auto allowed = [&](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (spaces && c == ' '); };
  return !text.empty() && text.size() <= limit && std::all_of(text.begin(), text.end(), allowed);
}

}  // namespace

bool answer_npc(Visit& visit, const proto::ClientPacket& packet, int32_t) {
  if (const auto* name = std::get_if<proto::client::ChooseName>(&packet)) {
    const bool ok = is_name(name->name, 10, false);
    if (ok) visit.player.name = name->name;
    visit.send(proto::server::ChooseNameResult{ok, ok ? "" : "Names are 1 to 10 letters, A to Z."});
    return true;
  }
  if (const auto* guild = std::get_if<proto::client::CreateGuild>(&packet)) {
    PlayerState& player = visit.player;
    const auto refuse = [&](std::string reason) {
      visit.send(proto::server::CreateGuildResult{false, std::move(reason)});
    };
    if (!is_name(guild->guild_name, 20, true)) {
      refuse("Guild names are letters and spaces, at most 20.");
    } else if (!player.guild.empty()) {
      refuse(fmt::format("You are in {} already.", player.guild));
    } else if (player.fame < kGuildFee) {
      refuse(fmt::format("A guild costs {} fame; you have {}.", kGuildFee, player.fame));
    } else {
      player.fame -= kGuildFee;  // the next tick shows the balance
      player.guild = guild->guild_name;
      visit.send(proto::server::CreateGuildResult{true, fmt::format("You founded {}.", guild->guild_name)});
    }
    return true;
  }
  return false;
}

}  // namespace qlm::tools
