// The NPC panel's three phases: its service replies early in the frame, its typing, clicks and
// actions in the game's input, and its drawing among the game's windows.

#include <fmt/format.h>

#include <utility>

#include "base/log.hpp"
#include "base/numbers.hpp"
#include "base/unicode.hpp"
#include "client/account_flows.hpp"
#include "frame/phases.hpp"
#include "hud/npc_panel_draw.hpp"
#include "hud/npc_panel_input.hpp"
#include "hud/npc_service.hpp"
#include "hud/stat_types.hpp"
#include "net/http_client.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

// The panel's load times are signed 32-bit milliseconds. A clock past 0x7FFFFFFF turns negative
// here, so times built from this value are added with wrap_add.
int32_t frame_now(const FrameValues& frame) { return static_cast<int32_t>(frame.clock.now_ms); }

// Null without a session, a world or a player object; callers fall back to rank 0 or an empty
// name.
const world::WorldObject* player_of(const App& app) {
  return app.session && app.session->world ? app.session->world->player() : nullptr;
}

// The signed-in account the panels' requests go out for; none before sign-in.
const Credentials* signed_in_account(const App& app) {
  // An empty account id counts as not signed in. The password isn't checked here, so save_board
  // checks it itself.
  if (!app.service || !app.credentials || app.credentials->first.empty()) return nullptr;
  return &*app.credentials;
}

// Any kind besides the two named loads the board, so a save must not come through here; save_board
// sends it.
std::shared_ptr<net::ReplySlot> start_load(NpcRequestKind kind, const std::string& base, const Credentials& account) {
  switch (kind) {
    case NpcRequestKind::GrabPotions: return request_grab_potions(base, account);
    case NpcRequestKind::ListMembers: return request_guild_members(base, account);
    default: return request_guild_board(base, account);
  }
}

// Takes a game-server result that has arrived, leaving none behind.
void take_game_result(bool ok, std::optional<std::string>& text, NpcPanel& panel, NpcField field) {
  // The text being present is what marks an arrived result, even when it is empty; ok means
  // nothing until then.
  if (!text) return;
  const std::string taken = std::exchange(text, std::nullopt).value();
  apply_npc_reply(panel, field, ok, taken);
}

// An accepted name is the one the entry sent: the side panel shows it at once, not only once the
// server sends the player's stats again.
void take_name_result(Game& game, NpcPanel& panel) {
  // Read before take_game_result below, which clears the result and may close the panel, taking
  // the entry with it.
  const auto* entry = std::get_if<npc_panel::TextEntry>(&panel.kind);
  // The submitted check keeps a result from naming the player after text that was typed but not
  // sent.
  const bool accepted =
      game.name_error && game.name_result && entry && entry->field == NpcField::Name && entry->submitted;
  world::WorldObject* player = accepted && game.world ? game.world->player() : nullptr;
  if (player) {
    player->stats[stat::kName] = std::string(base::trim_white_space(entry->text.text));
    // The stat was written straight into the object, so the world has to be told of the change.
    game.world->stats_changed(*player);
  }
  take_game_result(game.name_result, game.name_error, panel, NpcField::Name);
}

void apply_service_answer(NpcPanel& panel, NpcRequestKind kind, AccountAnswer answer) {
  // From here on body holds either the reply's text or an error whose message the panel can show.
  AccountAnswer body = transport_error_message(std::move(answer));
  switch (kind) {
    case NpcRequestKind::GetBoard:
      apply_board_reply(panel, body ? reply_text_or_error(std::move(*body)) : std::move(body));
      break;
    case NpcRequestKind::SetBoard:
      apply_board_save_reply(panel, body ? reply_text_or_error(std::move(*body)) : std::move(body));
      break;
    case NpcRequestKind::ListMembers:
      // A failed request has no body to parse, so its error is carried over into the result type
      // the panel takes.
      apply_members_reply(panel, body ? parse_guild_members_reply(std::move(*body))
                                      : base::Result<net::GuildMemberList>(body.error()));
      break;
    case NpcRequestKind::GrabPotions:
      apply_storage_reply(panel, body ? parse_potion_storage_reply(std::move(*body))
                                      : base::Result<net::IntListReply>(body.error()));
      break;
    case NpcRequestKind::None: break;
  }
}

void save_board(App& app, std::string board) {
  const Credentials* account = signed_in_account(app);
  // Nothing is sent without both an account id and a password. The panel is told, and the edit
  // stays open with its text.
  if (!account || account->second.empty()) {
    refuse_board_save(app.npc_panel);
    return;
  }
  // The new text is shown before the service has answered; apply_board_save_reply deals with the
  // outcome later.
  show_board_saving(app.npc_panel, board);
  const std::vector<net::FormField> form{{"guid", account->first}, {"password", account->second}, {"board", board}};
  // There is one slot for requests, so a board load still on its way can't bring the older text
  // back over the one just shown.
  app.npc_request = {};  // the pending request is dropped unread
  app.npc_request = {NpcRequestKind::SetBoard,
                     net::post_form_async(fmt::format("{}/guild/setBoard", app.service->account_base), form)};
}

// Board saves go to the account service; the other actions become packets to the game server.
// Where a packet changes what a panel lists, a later load is scheduled through load_at and started
// by settle_npc_service_replies.
void carry_out(App& app, Game& game, const NpcAction& action, int32_t now) {
  base::log("quillmoor").info("npc: {}", npc_action_text(action));
  NpcPanel& panel = app.npc_panel;
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, npc_action::Reskin>) {
          proto::client::Reskin packet;
          packet.skin_type = a.skin;
          game.send(packet);
          // No result is awaited for a reskin. The name and guild entries stay open until their
          // result is taken in settle_npc_service_replies.
          close_npc_panel(panel);
        } else if constexpr (std::is_same_v<T, npc_action::ChooseName>) {
          proto::client::ChooseName packet;
          packet.name = a.name;
          game.send(packet);
        } else if constexpr (std::is_same_v<T, npc_action::CreateGuild>) {
          proto::client::CreateGuild packet;
          packet.guild_name = a.name;
          game.send(packet);
        } else if constexpr (std::is_same_v<T, npc_action::Renounce>) {
          // Leaving the guild is a removal of the player's own name, which is empty when there is
          // no player object.
          const world::WorldObject* player = player_of(app);
          proto::client::GuildRemove packet;
          packet.player_name = std::string(player ? player->stat_str(stat::kName).value_or("") : "");
          game.send(packet);
        } else if constexpr (std::is_same_v<T, npc_action::SaveBoard>) {
          save_board(app, a.board);
        } else if constexpr (std::is_same_v<T, npc_action::ChangeRank>) {
          proto::client::ChangeGuildRank packet;
          packet.player_name = a.name;
          packet.rank = a.rank;
          game.send(packet);
          // The list is loaded again 600 ms later to show the change. The sum may wrap: 2147483600
          // + 600 gives -2147483096.
          panel.load_at = base::wrap_add(now, 600);
        } else if constexpr (std::is_same_v<T, npc_action::Remove>) {
          proto::client::GuildRemove packet;
          packet.player_name = a.name;
          game.send(packet);
          panel.load_at = base::wrap_add(now, 600);
        } else if constexpr (std::is_same_v<T, npc_action::Storage>) {
          proto::client::UseStorage packet;
          packet.row = a.row;
          packet.mode = a.mode;
          game.send(packet);
          panel.load_at = base::wrap_add(now, 800);
        }
      },
      action);
}

// The --type text goes to an entry panel (then Enter), or to the board being edited.
void queue_typed_hook_text(App& app) {
  // The text stays in place until a panel can take it, so it may be given before the panel is
  // opened.
  if (!app.type_text) return;
  const NpcPanel& panel = app.npc_panel;
  const auto* board = std::get_if<npc_panel::Board>(&panel.kind);
  if (std::holds_alternative<npc_panel::TextEntry>(panel.kind)) {
    app.npc_keys.push_back({KEY_NONE, std::exchange(app.type_text, std::nullopt)});
    // Enter is queued after the text, so the entry is submitted with the text already in it.
    app.npc_keys.push_back({key::Enter, std::nullopt});
  } else if (board && board->edit) {
    app.npc_keys.push_back({KEY_NONE, std::exchange(app.type_text, std::nullopt)});
  }
}

}  // namespace

void settle_npc_service_replies(App& app, FrameValues& frame) {
  if (!app.session) return;
  Game& game = *app.session;
  NpcPanel& panel = app.npc_panel;
  take_name_result(game, panel);
  // The game server's results are taken before the account check, since they need no sign-in.
  take_game_result(game.guild_result, game.guild_error, panel, NpcField::GuildName);
  const Credentials* account = signed_in_account(app);
  if (!account) return;
  const int32_t now = frame_now(frame);
  // A load becomes the pending request at once, so its reply is already asked for below in this
  // same frame.
  if (const auto due = take_due_npc_load(panel, now, app.npc_request.pending())) {
    app.npc_request = {*due, start_load(*due, app.service->account_base, *account)};
  }
  if (!app.npc_request.pending()) return;
  std::optional<AccountAnswer> answer = app.npc_request.reply->take();
  // The reply hasn't arrived yet; the request stays in its slot and is asked again next frame.
  if (!answer) return;
  // Copied out first, because emptying the slot also resets the kind.
  const NpcRequestKind kind = app.npc_request.kind;
  app.npc_request = {};
  apply_service_answer(panel, kind, std::move(*answer));
}

void run_npc_panel_input(App& app, FrameValues& frame) {
  NpcPanel& panel = app.npc_panel;
  std::vector<NpcAction> actions;
  queue_typed_hook_text(app);
  // The queue is emptied even when no panel is open, so old keys don't reach a panel opened later.
  for (const QueuedPanelKey& key : std::exchange(app.npc_keys, {}))
    apply_npc_key(panel, key.key, key.text, key.ctrl, key.shift, app.clipboard, actions);
  // Asked after the keys, since one of them may have closed the panel; the clicks are then left in
  // their queue.
  if (panel.is_open()) {
    const world::WorldObject* player = player_of(app);
    const int32_t my_rank = player ? player->stat_int(stat::kGuildRank).value_or(0) : 0;
    // The whole queue is taken, releases included, even if an early click closes the panel.
    for (const QueuedClick& click : std::exchange(app.clicks, {})) {
      if (click.kind != QueuedClick::kPress) continue;
      if (app.press_chain.admits(click.repeat, npc_press_target(panel, click.x, click.y)))
        apply_npc_press(panel, click.x, click.y, my_rank, actions);
    }
    app.left_down_on_world = false;  // a click on the panel never fires
  }
  if (!app.session) return;
  // Actions run once the keys and clicks are done, because carrying one out can close the panel
  // they work on.
  for (const NpcAction& action : actions) carry_out(app, *app.session, action, frame_now(frame));
}

void draw_open_npc_panel(App& app, FrameValues& frame, UiCtx& ui) {
  // Drawing registers the regions that presses are matched against, so a click is judged by the
  // layout last drawn.
  draw_npc_panel(app.npc_panel, ui, frame.layout.width, frame.layout.height, frame.layout.ui, player_of(app),
                 static_cast<float>(app.pointer.x), static_cast<float>(app.pointer.y), frame.clock.now_ms);
}

}  // namespace qlm::app
