#include "hud/npc_service.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "hud/npc_panel_input.hpp"
#include "net/fame_replies.hpp"

namespace qlm::app {

void apply_npc_reply(NpcPanel& panel, NpcField field, bool ok, std::string_view text) {
  auto* entry = std::get_if<npc_panel::TextEntry>(&panel.kind);
  if (!entry || entry->field != field) return;
  if (ok) {
    close_npc_panel(panel);
    return;
  }
  entry->submitted = false;
  entry->message = text.empty() ? std::string("That didn't work.") : std::string(text);
}

std::optional<NpcRequestKind> take_due_npc_load(NpcPanel& panel, int32_t now, bool request_pending) {
  // The frame clock counts unsigned milliseconds; the reload times added to it wrap with it.
  if (!panel.load_at || static_cast<uint32_t>(now) < static_cast<uint32_t>(*panel.load_at) ||
      request_pending) {
    return std::nullopt;
  }
  panel.load_at.reset();
  if (std::holds_alternative<npc_panel::Storage>(panel.kind)) return NpcRequestKind::GrabPotions;
  if (std::holds_alternative<npc_panel::Members>(panel.kind)) return NpcRequestKind::ListMembers;
  if (std::holds_alternative<npc_panel::Board>(panel.kind)) return NpcRequestKind::GetBoard;
  return std::nullopt;
}

void apply_board_reply(NpcPanel& panel, base::Result<std::string> board) {
  auto* shown = std::get_if<npc_panel::Board>(&panel.kind);
  if (!shown) return;
  if (board) {
    // The service may send megabytes: the panel keeps a bounded start of it and remembers that
    // the rest is missing, so that a save never writes the cut text back over the whole.
    const size_t kept = base::byte_offset_of(*board, kMaxShownBoardChars);
    shown->tail_cut = kept < board->size();
    board->resize(kept);
    shown->text = std::move(*board);
  } else {
    shown->message = board.error().text;
  }
}

void apply_board_save_reply(NpcPanel& panel, const base::Result<std::string>& saved) {
  auto* shown = std::get_if<npc_panel::Board>(&panel.kind);
  if (!shown || saved) return;
  // The typed text stays shown, so "Edit" takes it up again; a reload would put the service's
  // copy over it.
  shown->message = saved.error().text;
}

void apply_members_reply(NpcPanel& panel, base::Result<net::GuildMemberList> members) {
  auto* shown = std::get_if<npc_panel::Members>(&panel.kind);
  if (!shown) return;
  if (!members) {
    shown->message = members.error().text;
    return;
  }
  const size_t n = std::max<size_t>(members->members.size(), 1);
  shown->page = std::min<uint32_t>(shown->page, static_cast<uint32_t>((n - 1) / 10));
  shown->list = std::move(*members);
  shown->message.reset();
}

void apply_storage_reply(NpcPanel& panel, base::Result<net::IntListReply> storage) {
  auto* shown = std::get_if<npc_panel::Storage>(&panel.kind);
  if (!shown) return;
  if (!storage) {
    shown->message = storage.error().text;
    return;
  }
  shown->data = PotionStorageReply{std::move(storage->values), storage->limit};
  shown->message.reset();
}

void show_board_saving(NpcPanel& panel, std::string board) {
  auto* shown = std::get_if<npc_panel::Board>(&panel.kind);
  if (!shown) return;
  shown->text = std::move(board);
  shown->edit.reset();
}

void refuse_board_save(NpcPanel& panel) {
  if (auto* shown = std::get_if<npc_panel::Board>(&panel.kind)) shown->message = std::string(kBoardNeedsSignInText);
}

}  // namespace qlm::app
