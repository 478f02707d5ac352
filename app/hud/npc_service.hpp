#pragma once
// The NPC panel's own account-service request (the guild board, the members, the potion
// storage) and how the answers, and the game server's name and guild results, change the panel.
// A reply changes the panel only while it shows the kind the request was for.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "hud/npc_panel.hpp"
#include "net/reply_slot.hpp"

namespace qlm::net {
struct IntListReply;
}  // namespace qlm::net

namespace qlm::app {

enum class NpcRequestKind : uint8_t { GetBoard = 0, SetBoard = 1, ListMembers = 2, GrabPotions = 3, None = 4 };

// The one pending request of the panels; its slot is shared with the worker that fills it, and
// replacing the record abandons the older request.
struct NpcRequest {
  NpcRequestKind kind = NpcRequestKind::None;
  std::shared_ptr<net::ReplySlot> reply;  // none while the kind is None
  bool pending() const { return kind != NpcRequestKind::None; }
};

// What the panel shows when the board cannot be saved because nobody is signed in.
inline constexpr std::string_view kBoardNeedsSignInText = "The board was not saved: you are not signed in.";

// A game-server result of a name (field Name) or guild (GuildName) submission: accepted closes
// the entry, refused shows the text ("That didn't work." when empty) and lets it submit again.
void apply_npc_reply(NpcPanel& panel, NpcField field, bool ok, std::string_view text);

// The load that is due at `now`: its request kind (and `load_at` cleared), or nothing while
// nothing is due, while another request is pending (the load then waits), or for a panel that
// loads nothing.
std::optional<NpcRequestKind> take_due_npc_load(NpcPanel& panel, int32_t now, bool request_pending);

// The answers, each already turned into a value or the player's message.
void apply_board_reply(NpcPanel& panel, base::Result<std::string> board);
// A failed save shows its message and keeps the typed text, until a save succeeds.
void apply_board_save_reply(NpcPanel& panel, const base::Result<std::string>& saved);
void apply_members_reply(NpcPanel& panel, base::Result<net::GuildMemberList> members);
void apply_storage_reply(NpcPanel& panel, base::Result<net::IntListReply> storage);

// The board's save on its way: the edited text is shown as the board's and editing stops.
void show_board_saving(NpcPanel& panel, std::string board);
// The save could not go out: the board keeps its text, the edit stays open, and the panel says why.
void refuse_board_save(NpcPanel& panel);

}  // namespace qlm::app
