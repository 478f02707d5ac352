/*
 * Turns keys and presses on the open NPC panel into changes of its state and into actions appended
 * to the caller's vector; nothing is sent from here. A key is dispatched on the variant in
 * panel.kind, while a press is first matched against the regions in panel.hits and then against
 * that variant, so a press depends on an earlier draw. Enter and the Submit button meet in
 * submit_npc_text, whose submitted flag lets one request out at a time.
 */
#include "hud/npc_panel_input.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "base/log.hpp"
#include "base/numbers.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "prefs/text_lines.hpp"

namespace qlm::app {
namespace {

std::string quoted_for_log(std::string_view text) { return fmt::format("\"{}\"", base::escape_for_log(text)); }

// Plain ASCII ranges, so an accented letter such as é is refused.
bool is_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_enter(KeyIndex key) { return key == key::Enter || key == key::NumpadEnter; }

bool is_letter_or_space(char32_t c) { return is_letter(c) || c == ' '; }

// Edits only the end of the text, as there is no cursor. The key is tested before the text, so an
// Enter that also produced text adds a single newline.
void type_into_board(std::string& edit, KeyIndex key, const std::optional<std::string>& text) {
  if (key == key::Backspace) {
    drop_last_character(edit);
  } else if (is_enter(key)) {
    edit.push_back('\n');
  } else if (text) {
    edit += *text;
  }
  // The limit counts code points, not bytes, and cuts from the end: 1030 code points lose the last
  // six. The count is taken once, so the loop relies on each drop removing one code point.
  for (size_t n = base::code_point_count(edit); n > kMaxBoardChars; --n) drop_last_character(edit);
}

// Visitor for one key. It holds references, so it must not outlive the std::visit call it is built
// for, and a panel kind without an overload here does not compile.
struct KeyOnPanel {
  NpcPanel& panel;
  KeyIndex key;
  const std::optional<std::string>& text;
  bool ctrl, shift;
  Clipboard& clipboard;
  std::vector<NpcAction>& actions;

  void operator()(npc_panel::Closed&) const {}
  void operator()(npc_panel::Skins&) const {}
  void operator()(npc_panel::Members&) const {}
  void operator()(npc_panel::Storage&) const {}
  void operator()(npc_panel::Board& board) const {
    // Without an edit under way the board is only being read, and keys are ignored.
    if (board.edit) type_into_board(*board.edit, key, text);
  }
  void operator()(npc_panel::TextEntry& entry) const {
    if (is_enter(key)) {
      // Enter returns before the field sees it, whether or not the submission was accepted.
      if (auto action = submit_npc_text(entry.field, entry.text.text, entry.submitted, entry.message)) {
        actions.push_back(std::move(*action));
      }
      return;
    }
    // The field's limit and characters, typed or pasted.
    const bool name = entry.field == NpcField::Name;
    // Set before each key, so an entry created with nothing but its field kind still gets its
    // limit and filter.
    entry.text.max_chars = name ? kMaxNameChars : kMaxGuildNameChars;
    entry.text.accepts = name ? is_letter : is_letter_or_space;
    entry.text.handle_key(key, text, ctrl, shift, clipboard);
    // What the field could not take is said under it.
    if (entry.text.last_loss == InsertLoss::Refused)
      entry.message = name ? "Letters only, A to Z." : "Letters and spaces only, A to Z.";
    if (entry.text.last_loss == InsertLoss::CutAtLimit)
      entry.message = fmt::format("At most {} {}: the rest was cut.", entry.text.max_chars,
                                  name ? "letters" : "characters");
  }
  void operator()(npc_panel::LeaveGuild&) const {
    if (!is_enter(key)) return;
    // Closing replaces the alternative being visited, so nothing of it may be read after this
    // call.
    close_npc_panel(panel);
    actions.push_back(npc_action::Renounce{});
  }
};

// Turning pages works even before the list has loaded; the other buttons need the list to find
// their member.
void apply_members_hit(npc_panel::Members& members, const NpcHit& hit, int32_t my_rank,
                       std::vector<NpcAction>& actions) {
  const size_t n = members.list ? members.list->members.size() : 0;
  if (hit.kind == NpcHitKind::TurnPage) {
    // Ten members a page, rounded up, at least one page, counted from zero: 0 or 10 members give
    // last page 0, 11 give 1.
    const auto last_page = static_cast<int32_t>(std::max<size_t>((n + 9) / 10, 1) - 1);
    // Signed before the step is added, so going back from page 0 gives -1 and clamps to 0 instead
    // of wrapping.
    members.page = static_cast<uint32_t>(clamp_index(static_cast<int32_t>(members.page) + hit.step, last_page));
    return;
  }
  if (!members.list) return;
  // The member the button was drawn for: the list may have reloaded since, moving or dropping them.
  const std::vector<net::GuildMember>& list = members.list->members;
  // The drawn index is tried first, bounds before name because the list may have shrunk; if
  // another name sits there, the whole list is searched.
  auto found = hit.member < n && list[hit.member].name == hit.name
                   ? list.begin() + static_cast<std::ptrdiff_t>(hit.member)
                   : std::find_if(list.begin(), list.end(),
                                  [&](const net::GuildMember& m) { return m.name == hit.name; });
  if (found == list.end()) return;
  const net::GuildMember& member = *found;
  if (hit.kind == NpcHitKind::Promote) {
    // Ten up but not above the presser's own rank: 10 becomes 20 for a rank of 30, and 15 for a
    // rank of 15. The saturating sum cannot wrap near the top.
    actions.push_back(npc_action::ChangeRank{member.name, std::min(my_rank, base::sat_add(member.rank, 10))});
  } else if (hit.kind == NpcHitKind::Demote) {
    // Ten down with a floor of 0, so 5 becomes 0.
    actions.push_back(npc_action::ChangeRank{member.name, std::max(base::sat_sub(member.rank, 10), 0)});
  } else if (hit.kind == NpcHitKind::RemoveMember) {
    actions.push_back(npc_action::Remove{member.name});
  }
}

}  // namespace

std::string npc_action_text(const NpcAction& action) {
  struct Text {
    std::string operator()(const npc_action::Reskin& a) const { return fmt::format("Reskin({})", a.skin); }
    std::string operator()(const npc_action::ChooseName& a) const {
      return fmt::format("ChooseName({})", quoted_for_log(a.name));
    }
    std::string operator()(const npc_action::CreateGuild& a) const {
      return fmt::format("CreateGuild({})", quoted_for_log(a.name));
    }
    std::string operator()(const npc_action::Renounce&) const { return "Renounce"; }
    std::string operator()(const npc_action::SaveBoard& a) const {
      return fmt::format("SaveBoard({})", quoted_for_log(a.board));
    }
    std::string operator()(const npc_action::ChangeRank& a) const {
      return fmt::format("ChangeRank({}, {})", quoted_for_log(a.name), a.rank);
    }
    std::string operator()(const npc_action::Remove& a) const { return fmt::format("Remove({})", quoted_for_log(a.name)); }
    std::string operator()(const npc_action::Storage& a) const {
      // fmt prints uint8_t values as numbers, not characters: "Storage(7, 2)".
      return fmt::format("Storage({}, {})", a.row, a.mode);
    }
  };
  return std::visit(Text{}, action);
}

std::optional<NpcAction> submit_npc_text(NpcField field, std::string_view text, bool& submitted,
                                         std::optional<std::string>& message) {
  // A view into the caller's text; the actions below copy it, and the field itself stays
  // untrimmed.
  const std::string_view trimmed = base::trim_white_space(text);
  if (trimmed.empty() || submitted) return std::nullopt;
  // Raised only after the blank check, so a blank text leaves both flag and message alone. Nothing
  // here lowers it again.
  submitted = true;
  message.reset();
  if (field == NpcField::Name) return npc_action::ChooseName{std::string(trimmed)};
  return npc_action::CreateGuild{std::string(trimmed)};
}

// std::clamp needs max to be at least 0; apply_members_hit ensures that by counting at least one
// page.
int32_t clamp_index(int32_t value, int32_t max) { return std::clamp(value, 0, max); }

void apply_npc_key(NpcPanel& panel, KeyIndex key, const std::optional<std::string>& text, bool ctrl,
                   bool shift, Clipboard& clipboard, std::vector<NpcAction>& actions) {
  if (!panel.is_open()) return;
  if (key == key::Escape) {
    // Escape works in two steps on a board: the first drops the edit, the next closes the panel.
    auto* board = std::get_if<npc_panel::Board>(&panel.kind);
    if (board && board->edit) {
      board->edit.reset();
    } else {
      close_npc_panel(panel);
    }
    return;
  }
  std::visit(KeyOnPanel{panel, key, text, ctrl, shift, clipboard, actions}, panel.kind);
}

namespace {

// The left and top edges belong to the panel, the right and bottom ones do not. With no rect yet,
// no point counts as outside, so such a press cannot close it.
bool outside_npc_panel(const NpcPanel& panel, double x, double y) {
  const auto& r = panel.rect;
  return r && !(x >= r->x && y >= r->y && x < r->x + r->w && y < r->y + r->h);
}

// The first match in draw order wins. The pointer leads into panel.hits and is good only while
// that vector is unchanged.
const NpcHitRegion* npc_region_at(const NpcPanel& panel, double x, double y) {
  const auto region = std::find_if(panel.hits.begin(), panel.hits.end(), [&](const NpcHitRegion& h) {
    return h.rect.x <= x && x < h.rect.x + h.rect.w && h.rect.y <= y && y < h.rect.y + h.rect.h;
  });
  return region == panel.hits.end() ? nullptr : &*region;
}

}  // namespace

std::optional<PressTarget> npc_press_target(const NpcPanel& panel, double x, double y) {
  constexpr uint16_t kOutside = 0xFFFF;
  if (!panel.is_open()) return std::nullopt;
  if (outside_npc_panel(panel, x, y)) return PressTarget{PressTarget::Screen::NpcPanel, kOutside, 0, false};
  const NpcHitRegion* region = npc_region_at(panel, x, y);
  if (!region) return std::nullopt;
  const NpcHit& hit = region->hit;
  // Pages go one step a press; the rest send or close once: a storage button stores, takes or
  // drinks at the server, and a double click on it is one such act, like a buy.
  const bool repeatable = hit.kind == NpcHitKind::TurnPage;
  // Packs the hit into one number so that different buttons compare as different: row 7 with step
  // 2 gives 0x0700000000000200. The step goes through uint32_t so that -1 fills bits 8 to 39 and
  // does not spread its sign over the skin and byte above.
  const uint64_t argument = hit.member ^ (uint64_t{hit.byte} << 56) ^ (uint64_t{hit.skin} << 40) ^
                            (uint64_t{static_cast<uint32_t>(hit.step)} << 8);
  return PressTarget{PressTarget::Screen::NpcPanel, static_cast<uint16_t>(hit.kind), argument, repeatable};
}

void apply_npc_press(NpcPanel& panel, double x, double y, int32_t my_rank, std::vector<NpcAction>& actions) {
  if (!panel.is_open()) return;
  if (outside_npc_panel(panel, x, y)) {
    close_npc_panel(panel);
    return;
  }
  const NpcHitRegion* region = npc_region_at(panel, x, y);
  if (!region) return;
  // A copy, because region points into the panel that the cases below may close.
  const NpcHit hit = region->hit;
  // These kinds act the same whatever panel is open; the rest depend on panel.kind.
  switch (hit.kind) {
    case NpcHitKind::Close: close_npc_panel(panel); return;
    case NpcHitKind::PickSkin: actions.push_back(npc_action::Reskin{hit.skin}); return;
    case NpcHitKind::StorageButton: actions.push_back(npc_action::Storage{hit.byte, static_cast<uint8_t>(hit.step)}); return;
    default: break;
  }
  if (std::holds_alternative<npc_panel::LeaveGuild>(panel.kind) && hit.kind == NpcHitKind::Submit) {
    close_npc_panel(panel);
    actions.push_back(npc_action::Renounce{});
  } else if (auto* entry = std::get_if<npc_panel::TextEntry>(&panel.kind); entry && hit.kind == NpcHitKind::Submit) {
    if (auto action = submit_npc_text(entry->field, entry->text.text, entry->submitted, entry->message)) {
      actions.push_back(std::move(*action));
    }
  } else if (auto* board = std::get_if<npc_panel::Board>(&panel.kind)) {
    // The board's text changes only once the save is on its way (see the save's carrying out).
    if (hit.kind == NpcHitKind::Submit && board->edit) {
      // Saving would replace the whole board with a text lacking the end that was never loaded.
      if (board->tail_cut) {
        board->message = std::string(kBoardTooLongText);
      } else {
        actions.push_back(npc_action::SaveBoard{*board->edit});
      }
    }
    // Starts from the loaded text, or from nothing if there is none. A second press during an edit
    // must not overwrite what was typed.
    if (hit.kind == NpcHitKind::EditBoard && !board->edit) board->edit = board->text.value_or("");
  } else if (auto* members = std::get_if<npc_panel::Members>(&panel.kind)) {
    apply_members_hit(*members, hit, my_rank, actions);
  }
}

}  // namespace qlm::app
