/*
 * Lays out and draws the open NPC panel afresh for each frame and records where it can be clicked.
 * draw_npc_panel picks a design size for the panel's kind, works out one scale k that fits the
 * window, and hands a PanelDraw to the body function of that kind. The bodies draw in window
 * pixels, multiplying design numbers by k, and push a region into the panel's hits beside what
 * they draw. Footer buttons are only collected by the bodies and are placed last, since their
 * positions depend on the widths of the labels before them. Nothing here carries out a click; the
 * hits just describe it.
 */
#include "hud/npc_panel_draw.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numbers.hpp"
#include "base/unicode.hpp"
#include "data/definitions.hpp"
#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "gfx/ui_colours.hpp"
#include "hud/input_box.hpp"
#include "hud/stat_types.hpp"
#include "hud/text_wrap.hpp"
#include "prefs/text_lines.hpp"
#include "render/renderer.hpp"
#include "world/world.hpp"

namespace qlm::app {

// A row's position here is also its index in the reply's counts and the storage row put into a
// click, so reordering these entries would pair names and icons with the wrong counts.
const std::array<StoragePotion, 8> storage_potions{{
    {"Life", 0xAE9, 0x5EDDDD},
    {"Mana", 0xAEA, 0xFFEA55},
    {"Attack", 0xA1F, 0xE87EE8},
    {"Defense", 0xA20, 0x9A9A9A},
    {"Speed", 0xA21, 0x70E08C},
    {"Dexterity", 0xA4C, 0xFD9D3E},
    {"Vitality", 0xA34, 0xF53434},
    {"Wisdom", 0xA35, 0x77B5F2},
}};

namespace {

constexpr uint8_t kRegular = 0, kBold = 1;
// Style numbers for draw_button; 0 and 2 mean the same as in NpcHeader::style.
constexpr uint8_t kAccentStyle = 0, kDarkStyle = 1, kRedStyle = 2;
// The prices here only fill in labels, so changing one changes the text and not what is paid.
constexpr int kStorageUpgradePrice = 500;  // fame; the server charges it
constexpr int kNewNamePrice = 100;         // gold
constexpr int kNewGuildPrice = 1000;       // fame
// Turns a page number into list indexes and a list length into a page count. The 468-pixel height
// in npc_panel_size relies on it: ten rows end at 74 + 10 × 30 = 374, above the footer buttons at
// 412.
constexpr uint32_t kMembersPerPage = 10;

// A footer button waiting for its place; draw_footer gives it a rectangle once the body has
// finished.
struct NpcButton {
  std::string label;
  NpcHit action;
  uint8_t style = 0;
};

// An absent player and an absent stat both come back as none, so callers settle both with one
// value_or.
std::optional<int32_t> player_int(const world::WorldObject* player, uint8_t type) {
  return player ? player->stat_int(type) : std::nullopt;
}
std::string_view player_text(const world::WorldObject* player, uint8_t type) {
  return player ? player->stat_str(type).value_or("") : std::string_view{};
}

// One frame's drawing of the panel: its rectangle in window pixels, the scale k that every design
// number is multiplied by, and the footer buttons collected on the way.
struct PanelDraw {
  NpcPanel& panel;
  UiCtx& ui;
  const world::WorldObject* player;
  // k already includes the UI scale. The other four are window pixels, so offsets added to them
  // must be multiplied by k first.
  float k, x, y, w, h;
  float pointer_x, pointer_y;
  uint32_t now_ms;
  // In order from the right edge: the first button pushed ends up rightmost.
  std::vector<NpcButton> footer;

  // Font sizes become whole pixels and stop shrinking at 9, so text stays legible in a small
  // window: 12 at k = 0.5 gives 9, not 6.
  float size(float n) const { return std::max(std::round(n * k), 9.0f); }
  float width(std::string_view text, float px, uint8_t font) const {
    return text_advance(ui.glyphs, ui.fonts, ui.renderer, text, pixel_size(px), font);
  }
  // Only n is a design size here; tx and ty must already be window pixels.
  void text(std::string_view t, float tx, float ty, float n, uint8_t font, uint32_t colour) const {
    draw_shadowed_text(ui, t, tx, ty, size(n), font, colour);
  }
  // The left and top edges count as inside, the right and bottom ones do not, so two rectangles
  // that share an edge are not both hovered.
  bool hovered(UiRect r) const {
    return r.x <= pointer_x && pointer_x < r.x + r.w && r.y <= pointer_y && pointer_y < r.y + r.h;
  }
  // Regions keep the order in which they are drawn, with the close button first.
  void region(NpcHit hit, UiRect r) { panel.hits.push_back({hit, r}); }
  // On for 500 ms and off for 500 ms: lit at 0 to 499, dark at 500 to 999.
  bool caret_on() const { return (now_ms / 500) % 2 == 0; }
  void message(const std::optional<std::string>& m, float my) const {
    if (m) text(*m, x + 20 * k, my, 12, kBold, ui_colour::kError);
  }
  // Stands in for a body whose data is absent: a message, if there is one, takes the place of the
  // loading text.
  void loading_or_message(const std::optional<std::string>& m) const {
    text(m ? std::string_view(*m) : std::string_view("Loading…"), x + 20 * k, y + 54 * k, 12.5f, kRegular,
         m ? ui_colour::kError : ui_colour::kHint);
  }
  // Draws and registers the same rectangle, so the area that lights up under the pointer is the
  // area that takes the click.
  void button(UiRect r, std::string_view label, uint8_t style, float scale, NpcHit hit) {
    draw_button(ui, r, label, style, hovered(r), scale);
    region(hit, r);
  }
};

// Draws the border as a filled shape with a smaller one on top. The inset is at least one pixel so
// that the rim survives a small k, and the inner radius shrinks by the same amount to keep the
// corners parallel.
void draw_inset_box(render::Renderer& renderer, UiRect r, float radius, uint32_t top, uint32_t bottom, float k) {
  draw_rounded_rect(renderer, r, radius, top, 1, bottom, 1);
  const float b = std::max(k, 1.0f);
  draw_rounded_rect(renderer, {r.x + b, r.y + b, r.w - 2 * b, r.h - 2 * b}, std::max(radius - b, 0.0f), 0x2A2042,
                    1, 0x1A1329, 1);
}

// The view may point into the member list's guild name, so use it before the panel's kind changes.
std::string_view title_of(const NpcPanelKind& kind) {
  struct Title {
    std::string_view operator()(const npc_panel::Closed&) const { return ""; }
    std::string_view operator()(const npc_panel::Skins&) const { return "The Armoire"; }
    std::string_view operator()(const npc_panel::TextEntry& e) const {
      return e.field == NpcField::Name ? "Choose a name" : "Create a guild";
    }
    std::string_view operator()(const npc_panel::LeaveGuild&) const { return "Leave the guild"; }
    std::string_view operator()(const npc_panel::Board&) const { return "Guild board"; }
    std::string_view operator()(const npc_panel::Members& m) const {
      return m.list ? std::string_view(m.list->guild_name) : "Guild members";
    }
    std::string_view operator()(const npc_panel::Storage&) const { return "Potion storage"; }
  };
  // Title has no catch-all overload, so a new panel kind fails to compile until it is given a
  // title.
  return std::visit(Title{}, kind);
}

void draw_skins(PanelDraw& d, const npc_panel::Skins& skins) {
  d.text("Pick a look for this character.", d.x + 20 * d.k, d.y + 54 * d.k, 12, kRegular, ui_colour::kSecondaryText);
  // Without a player or a skin stat this is 0, which marks the class's own look as the worn one.
  const int32_t worn = player_int(d.player, stat::kSkin).value_or(0);
  const float k = d.k;
  // Rounded down so that four columns never exceed the inner width: at k = 1 it is (420 - 40) / 4
  // = 95, which leaves cells 89 wide.
  const float column = std::floor((d.w - 40 * k) / 4);
  const auto dye = [&](uint8_t type) { return static_cast<uint32_t>(player_int(d.player, type).value_or(0)); };
  for (size_t i = 0; i < skins.skins.size(); ++i) {
    const uint16_t skin = skins.skins[i];
    const bool is_worn = int32_t{skin} == worn;
    // Cells fill row by row. At k = 1, index 5 is column 1 of row 1, at 20 + 95 + 3 = 118 across
    // and 80 + 112 = 192 down.
    const UiRect cell{d.x + 20 * k + static_cast<float>(i % 4) * column + 3 * k,
                      d.y + 80 * k + static_cast<float>(i / 4) * 112 * k, column - 6 * k, 104 * k};
    // Being worn outranks being hovered, so the worn cell keeps its accent rim under the pointer.
    const uint32_t rim = is_worn ? ui_colour::kAccent : d.hovered(cell) ? 0x44365F : 0x2C2244;
    draw_inset_box(d.ui.renderer, cell, 7 * k, rim, scaled(rim, 0.75f), k);
    // 0 names no object of its own, so the class's definition supplies the portrait.
    const uint16_t look = skin == 0 ? skins.class_type : skin;
    // A look without a definition leaves its box without a portrait or label.
    if (const data::ObjectDef* def = d.ui.definitions.object(look)) {
      draw_portrait(d.ui, *def, dye(stat::kTexture1), dye(stat::kTexture2), cell.x + cell.w / 2, cell.y + 42 * k, k);
      const float px = d.size(11);
      const std::string label =
          fit_label(d.ui, skin == 0 ? std::string_view("Classic") : std::string_view(def->display_id),
                    pixel_size(px), kBold, cell.w - 8 * k);
      // Centred by the width of the shortened label, which is why fit_label has to run first.
      draw_shadowed_text(d.ui, label, cell.x + (cell.w - d.width(label, px, kBold)) / 2, cell.y + 80 * k, px, kBold,
                         is_worn ? ui_colour::kAccentHover : ui_colour::kMainText);
    }
    // The worn skin gets no region, so a click on it does not ask for a change.
    if (!is_worn) d.region({.kind = NpcHitKind::PickSkin, .skin = skin}, cell);
  }
}

void draw_text_entry(PanelDraw& d, const npc_panel::TextEntry& entry) {
  const float k = d.k;
  std::string help;
  if (entry.field == NpcField::GuildName) {
    help = fmt::format("Letters and spaces, at most 20. Costs {} fame.", kNewGuildPrice);
  } else if (player_int(d.player, stat::kNameChosen).value_or(0) != 0) {
    // A nonzero kNameChosen means the player has picked a name before, and only then is a price
    // shown.
    help = fmt::format("Letters only, at most 10. Costs {} gold.", kNewNamePrice);
  } else {
    help = "Letters only, at most 10. Choose carefully!";
  }
  d.text(help, d.x + 20 * k, d.y + 54 * k, 12, kRegular, ui_colour::kSecondaryText);
  const UiRect field{d.x + 20 * k, d.y + 84 * k, d.w - 40 * k, 40 * k};
  draw_field_frame(d.ui.renderer, field, true, k);
  const float p = d.size(16);
  // Drawing the text also yields the caret's place, so the caret cannot drift from the glyphs. The
  // text is centred by a line height of 1.22 times its size: at k = 1 that leaves (40 - 19.52) / 2
  // = 10.24 above it.
  const float caret_x =
      draw_edited_text(d.ui, entry.text, field.x + 12 * k, field.y + (40 * k - 1.22f * p) / 2, p, kRegular,
                       ui_colour::kMainText, field.w - 24 * k);
  // The caret disappears while an answer is awaited.
  if (!entry.submitted && d.caret_on())
    draw_accent_rect(d.ui, caret_x + k, field.y + 9 * k, std::max(1.5f * k, 1.0f), 22 * k);
  d.message(entry.message, field.y + 50 * k);
  const std::string_view label = entry.submitted ? "Wait…" : entry.field == NpcField::GuildName ? "Create" : "Choose";
  d.footer.push_back({std::string(label), {.kind = NpcHitKind::Submit}, kAccentStyle});
}

void draw_leave_guild(PanelDraw& d) {
  d.text(fmt::format("Leave {}?", player_text(d.player, stat::kGuildName)), d.x + 20 * d.k, d.y + 54 * d.k, 15, kBold,
         ui_colour::kMainText);
  d.text("You'll need an invitation to come back.", d.x + 20 * d.k, d.y + 80 * d.k, 12, kRegular, ui_colour::kSecondaryText);
  // Submit carries no hint of which panel it came from; whoever reads the click has to look at the
  // open kind.
  d.footer.push_back({"Renounce", {.kind = NpcHitKind::Submit}, kRedStyle});
}

// Takes the board by non-const reference because drawing refreshes its kept wrapped lines.
void draw_board(PanelDraw& d, npc_panel::Board& board) {
  const float k = d.k;
  const bool editing = board.edit.has_value();
  // The 124 taken off the height is 54 above the box and 70 below it, room for the message and the
  // footer.
  const UiRect box{d.x + 20 * k, d.y + 54 * k, d.w - 40 * k, d.h - 124 * k};
  draw_field_frame(d.ui.renderer, box, editing, k);
  const float v = d.size(13);
  const float line_height = 1.3f * v;
  const auto placeholder = [&](std::string_view t) {
    draw_shadowed_text(d.ui, t, d.x + 32 * k, d.y + 64 * k, v, kRegular, ui_colour::kHint);
  };
  if (const auto shown_instead = board_placeholder(board)) {
    placeholder(*shown_instead);
  } else {
    // The text is present here: board_placeholder has already answered for a board that has
    // neither an edit nor a text.
    const std::string& shown = editing ? *board.edit : *board.text;
    // The wrap is kept in the board between frames, because breaking a long text into lines means
    // measuring it again.
    const std::vector<std::string>& lines =
        wrap_text_lines_once(board.shown_lines, d.ui, shown, v, d.w - 64 * k);
    // Whole lines only, and at least one. At k = 1 a line is 1.3 × 13 = 16.9 high, so (400 - 144)
    // / 16.9 gives 15 rows.
    const size_t rows = static_cast<size_t>(std::max(std::floor((d.h - 124 * k - 20 * k) / line_height), 1.0f));
    const size_t first = editing && lines.size() > rows ? lines.size() - rows : 0;
    const size_t end = std::min(lines.size(), first + rows);
    float last_y = d.y + 64 * k;
    for (size_t j = first; j < end; ++j) {
      last_y = d.y + 64 * k + static_cast<float>(j - first) * line_height;
      draw_shadowed_text(d.ui, lines[j], d.x + 32 * k, last_y, v, kRegular, ui_colour::kMainText);
    }
    // The edit always shows its final line, so after the loop last_y is the height of the line the
    // caret belongs to.
    if (editing && d.caret_on()) {
      const float last_width = lines.empty() ? 0 : d.width(lines.back(), v, kRegular);
      draw_accent_rect(d.ui, d.x + 32 * k + last_width + k, last_y, std::max(1.5f * k, 1.0f), 1.15f * v);
    }
  }
  d.message(board.message, d.y + d.h - 50 * k);
  // Ranks from 20 up may edit, and not before the text has arrived, so an edit cannot start from a
  // board that is still loading.
  if (player_int(d.player, stat::kGuildRank).value_or(0) > 19 && board.text) {
    if (editing) {
      d.footer.push_back({"Save", {.kind = NpcHitKind::Submit}, kAccentStyle});
    } else {
      d.footer.push_back({"Edit", {.kind = NpcHitKind::EditBoard}, kDarkStyle});
    }
  }
}

void draw_members(PanelDraw& d, const npc_panel::Members& members) {
  const float k = d.k;
  if (!members.list) {
    d.loading_or_message(members.message);
    return;
  }
  // An unknown rank counts as 0, which hides the management buttons.
  const int32_t my_rank = player_int(d.player, stat::kGuildRank).value_or(0);
  const std::string_view my_name = player_text(d.player, stat::kName);
  d.text("NAME", d.x + 20 * k, d.y + 54 * k, 10.5f, kBold, ui_colour::kHint);
  d.text("RANK", d.x + 170 * k, d.y + 54 * k, 10.5f, kBold, ui_colour::kHint);
  d.text("FAME", d.x + 260 * k, d.y + 54 * k, 10.5f, kBold, ui_colour::kHint);
  const std::vector<net::GuildMember>& list = members.list->members;
  const float q = d.size(12.5f);
  for (uint32_t i = 0; i < kMembersPerPage; ++i) {
    // The index is into the whole list, not the page: page 2, row 3 is 23. It is computed in 64
    // bits so that a large page number cannot wrap round to a valid index.
    const uint64_t index = uint64_t{members.page} * kMembersPerPage + i;
    // Ends a short last page, and draws no rows for a page beyond the list.
    if (index >= list.size()) break;
    const net::GuildMember& member = list[index];
    const float row_y = d.y + 74 * k + 30 * k * static_cast<float>(i);
    if (i % 2 == 0) draw_rounded_rect(d.ui.renderer, {d.x + 14 * k, row_y, d.w - 28 * k, 28 * k}, 4 * k, 0xFFFFFF,
                                      0.03f, 0xFFFFFF, 0.03f);
    const float text_y = row_y + (28 * k - 1.22f * q) / 2;
    // The player's own row is recognised by name, so the spelling must match exactly.
    const bool me = member.name == my_name;
    draw_shadowed_text(d.ui, member.name, d.x + 20 * k, text_y, q, kBold, me ? ui_colour::kAccentHover : ui_colour::kMainText);
    draw_shadowed_text(d.ui, guild_rank_title(member.rank), d.x + 170 * k, text_y, q, kRegular, ui_colour::kSecondaryText);
    draw_shadowed_text(d.ui, fmt::format("{}", member.fame), d.x + 260 * k, text_y, q, kRegular, ui_colour::kSecondaryText);
    // Buttons need a rank of 20 or more and a member strictly below it: rank 30 can manage a 20
    // but not another 30, nor the player's own row.
    if (me || my_rank <= 19 || member.rank >= my_rank) continue;
    // Slots are counted from the right edge, 30 apart and 26 wide, so each button keeps its column
    // when a neighbour is left out.
    const auto slot = [&](float from_right) { return UiRect{d.x + d.w - from_right * k, row_y + 2 * k, 26 * k, 24 * k}; };
    const auto hit = [&](NpcHitKind kind) {
      return NpcHit{.kind = kind, .member = index, .name = member.name};
    };
    d.button(slot(50), "×", kRedStyle, 0.85f * k, hit(NpcHitKind::RemoveMember));
    // Rank 0 is the lowest title, so there is nothing to demote to.
    if (member.rank > 0) d.button(slot(80), "-", kDarkStyle, 0.85f * k, hit(NpcHitKind::Demote));
    // Promotion is offered only if the new rank stays below the player's own: for a 20, a member
    // at 0 can rise to 10, but one at 10 cannot. The saturating add keeps a huge rank from
    // overflowing.
    if (base::sat_add(member.rank, 10) < my_rank) {
      d.button(slot(110), "+", kDarkStyle, 0.85f * k, hit(NpcHitKind::Promote));
    }
  }
  // Rounds up: 10 members make one page, 11 make (11 + 9) / 10 = 2.
  const size_t pages = (list.size() + kMembersPerPage - 1) / kMembersPerPage;
  if (pages > 1) {
    d.text(fmt::format("Page {} of {}", members.page + 1, pages), d.x + 20 * k, d.y + d.h - 50 * k, 12, kRegular,
           ui_colour::kSecondaryText);
    // Pushed first so that it lies to the right of Back.
    d.footer.push_back({"Next", {.kind = NpcHitKind::TurnPage, .step = 1}, kDarkStyle});
    d.footer.push_back({"Back", {.kind = NpcHitKind::TurnPage, .step = -1}, kDarkStyle});
  }
  d.message(members.message, d.y + d.h - 50 * k);
}

void draw_storage(PanelDraw& d, const npc_panel::Storage& storage) {
  const float k = d.k;
  if (!storage.data) {
    d.loading_or_message(storage.message);
    return;
  }
  const PotionStorageReply& data = *storage.data;
  d.text(fmt::format("Holds {} of each", data.capacity), d.x + 20 * k, d.y + 54 * k, 12, kRegular, ui_colour::kSecondaryText);
  // Keeps a capacity of zero or less from dividing the bar's fill.
  const float divisor = data.capacity >= 2 ? static_cast<float>(data.capacity) : 1.0f;
  // The index is the mode sent as the click's step, so the order of these labels must match what
  // the modes mean.
  static constexpr std::array<std::string_view, 4> kModeLabels{"Store", "Take", "Drink", "Max"};
  for (size_t r = 0; r < storage_potions.size(); ++r) {
    const StoragePotion& potion = storage_potions[r];
    const float row_y = d.y + 78 * k + 38 * k * static_cast<float>(r);
    // A reply may hold fewer counts than there are rows; the missing ones show as 0.
    const int32_t count = r < data.counts.size() ? data.counts[r] : 0;
    const UiRect icon_box{d.x + 20 * k, row_y, 34 * k, 34 * k};
    draw_rounded_rect(d.ui.renderer, icon_box, 5 * k, 0x2C2244, 1, 0x211A33, 1);
    const float b = std::max(k, 1.0f);
    draw_rounded_rect(d.ui.renderer, {icon_box.x + b, icon_box.y + b, icon_box.w - 2 * b, icon_box.h - 2 * b},
                      std::max(5 * k - b, 0.0f), 0x2A2042, 1, 0x1A1329, 1);
    draw_item_icon(d.ui, potion.item_type, 80, d.x + 37 * k, row_y + 17 * k, 0.8f * k);
    d.text(potion.name, d.x + 62 * k, row_y + 1 * k, 12.5f, kBold, ui_colour::kMainText);
    draw_rounded_rect(d.ui.renderer, {d.x + 62 * k, row_y + 21 * k, 110 * k, 8 * k}, 4 * k, 0x08060F, 1, 0x08060F, 1);
    // A count above the capacity fills the bar and no more, and a negative one draws nothing.
    const float fill = std::clamp(static_cast<float>(count) / divisor, 0.0f, 1.0f);
    if (fill > 0) {
      // A bar that is not empty is at least as wide as it is high, so its round ends keep their
      // shape: 1 of 50 would be 2.2 wide at k = 1 and is drawn 8 wide.
      draw_rounded_rect(d.ui.renderer, {d.x + 62 * k, row_y + 21 * k, std::max(110 * k * fill, 8 * k), 8 * k}, 4 * k,
                        potion.bar_colour, 1, potion.bar_colour, 1);
    }
    d.text(fmt::format("{}/{}", count, data.capacity), d.x + 180 * k, row_y + 16 * k, 11, kBold, ui_colour::kSecondaryText);
    // Places the buttons from the right, 54 apart: at k = 1 mode 3 starts at 480 - 74 = 406 and
    // mode 0 at 480 - 236 = 244, so they read Store, Take, Drink, Max.
    for (int mode = 3; mode >= 0; --mode) {
      const UiRect r_button{d.x + d.w - (74 + 54 * static_cast<float>(3 - mode)) * k, row_y + 3 * k, 50 * k, 28 * k};
      d.button(r_button, kModeLabels[static_cast<size_t>(mode)], mode == 0 ? kAccentStyle : kDarkStyle, 0.8f * k,
               {.kind = NpcHitKind::StorageButton, .byte = static_cast<uint8_t>(r), .step = mode});
    }
  }
  // Mode 4 follows the four row modes and concerns the whole storage; its row is just 0.
  d.footer.push_back({fmt::format("Upgrade  ·  {} fame", kStorageUpgradePrice),
                      {.kind = NpcHitKind::StorageButton, .byte = 0, .step = 4},
                      kDarkStyle});
  d.message(storage.message, d.y + d.h - 50 * k);
}

void draw_close_button(PanelDraw& d) {
  const float k = d.k;
  const UiRect square{d.x + d.w - 40 * k, d.y + 12 * k, 28 * k, 28 * k};
  if (d.hovered(square)) draw_rounded_rect(d.ui.renderer, square, 6 * k, 0xFFFFFF, 0.1f, 0xFFFFFF, 0.1f);
  const float p = d.size(16);
  draw_shadowed_text(d.ui, "×", square.x + (28 * k - d.width("×", p, kBold)) / 2,
                     square.y + (28 * k - 1.22f * p) / 2, p, kBold, ui_colour::kSecondaryText);
  d.region({.kind = NpcHitKind::Close}, square);
}

// Must run after the body, which fills the list. Works leftwards from the right margin.
void draw_footer(PanelDraw& d) {
  const float k = d.k;
  // Footer labels stop shrinking at 10 pixels, one more than the other text.
  const float label_px = std::max(std::round(15 * k), 10.0f);
  float right = d.x + d.w - 20 * k;
  for (const NpcButton& b : d.footer) {
    // The label plus 20 of padding on each side, but at least 110. At k = 1 in a 440-wide panel,
    // two short labels give buttons from 310 to 420 and from 190 to 300.
    const float width = std::max(d.width(b.label, label_px, kBold) + 40 * k, 110 * k);
    const UiRect r{right - width, d.y + d.h - 56 * k, width, 38 * k};
    d.button(r, b.label, b.style, k, b.action);
    right = r.x - 10 * k;
  }
}

}  // namespace

NpcPanelSize npc_panel_size(const NpcPanelKind& kind) {
  struct Size {
    NpcPanelSize operator()(const npc_panel::Closed&) const { return {}; }
    NpcPanelSize operator()(const npc_panel::Skins& s) const {
      // Rows of four, rounded up, with room for one even when the list is empty: 5 skins need 2
      // rows, so the height is 2 × 112 + 120 = 344.
      const size_t rows = std::max<size_t>((s.skins.size() + 3) / 4, 1);
      return {420, static_cast<float>(rows) * 112 + 120};
    }
    NpcPanelSize operator()(const npc_panel::TextEntry&) const { return {360, 230}; }
    NpcPanelSize operator()(const npc_panel::LeaveGuild&) const { return {360, 180}; }
    NpcPanelSize operator()(const npc_panel::Board&) const { return {440, 400}; }
    NpcPanelSize operator()(const npc_panel::Members& m) const {
      const size_t n = m.list ? m.list->members.size() : 0;
      // A list that is loading or tiny keeps the height the formula below gives for 3 members, 30
      // × 3 + 104 = 194, so the size does not jump there.
      if (n <= 2) return {440, 194};
      if (n <= 10) return {440, 30 * static_cast<float>(n) + 104};
      // More than one page: the 404 of a full page plus 64 for the page line and its buttons.
      return {440, 468};
    }
    NpcPanelSize operator()(const npc_panel::Storage&) const { return {480, 472}; }
  };
  return std::visit(Size{}, kind);
}

// The order of the tests matters: an edit wins even when blank, so that an emptied draft can still
// be typed into, and the text is looked at only once it is known to exist.
std::optional<std::string_view> board_placeholder(const npc_panel::Board& board) {
  if (board.edit) return std::nullopt;
  if (!board.text) return "Loading…";
  if (base::trim_white_space(*board.text).empty()) return "The board is empty.";
  return std::nullopt;
}

void draw_accent_rect(UiCtx& ui, float x, float y, float w, float h) { ui.renderer.fill_rect(x, y, w, h, ui_colour::kAccent, 1); }

std::string fit_label(UiCtx& ui, std::string_view label, uint32_t px, uint8_t font, float available) {
  const auto width = [&](std::string_view t) { return text_advance(ui.glyphs, ui.fonts, ui.renderer, t, px, font); };
  if (width(label) <= available) return std::string(label);
  // Shortens from the end one step at a time and measures with the ellipsis attached, so the
  // returned text as a whole fits.
  std::string kept(label);
  while (!kept.empty()) {
    drop_last_character(kept);
    std::string candidate = kept + "…";
    if (width(candidate) <= available) return candidate;
  }
  // Returned without measuring, so it can be wider than the space when that is tiny.
  return "…";
}

void draw_npc_panel(NpcPanel& panel, UiCtx& ui, float w, float h, float ui_scale, const world::WorldObject* player,
                    float pointer_x, float pointer_y, uint32_t now_ms) {
  // Cleared before the check for a closed panel, so a panel that has just closed leaves no click
  // targets behind.
  panel.hits.clear();
  if (!panel.is_open()) {
    panel.rect.reset();
    return;
  }
  const NpcPanelSize size = npc_panel_size(panel.kind);
  // The smallest of the UI scale and the two scales that keep the panel within 94% of the window.
  // For the 480 × 472 storage in 1280 × 400 at scale 2, the height decides: 0.94 × 400 / 472 is
  // about 0.797. A closed panel's zero size never reaches this division.
  const float k = std::min({1.0f, 0.94f * w / (ui_scale * size.width), 0.94f * h / (ui_scale * size.height)}) *
                  ui_scale;
  const float pw = size.width * k, ph = size.height * k;
  // The origin is rounded to whole pixels, while the width and height keep their fractions.
  PanelDraw d{panel, ui, player, k, std::round((w - pw) / 2), std::round((h - ph) / 2), pw, ph, pointer_x, pointer_y,
              now_ms, {}};
  panel.rect = UiRect{d.x, d.y, d.w, d.h};
  draw_window_panel(ui.renderer, *panel.rect, k);
  d.text(title_of(panel.kind), d.x + 20 * k, d.y + 16 * k, 19, kBold, ui_colour::kMainText);
  // Drawn before the body so that Close is the first region in the list.
  draw_close_button(d);
  // The closed kind matches no branch. The alternative is passed by mutable reference because the
  // board updates its kept lines.
  std::visit(
      [&](auto& kind) {
        using T = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<T, npc_panel::Skins>) draw_skins(d, kind);
        if constexpr (std::is_same_v<T, npc_panel::TextEntry>) draw_text_entry(d, kind);
        if constexpr (std::is_same_v<T, npc_panel::LeaveGuild>) draw_leave_guild(d);
        if constexpr (std::is_same_v<T, npc_panel::Board>) draw_board(d, kind);
        if constexpr (std::is_same_v<T, npc_panel::Members>) draw_members(d, kind);
        if constexpr (std::is_same_v<T, npc_panel::Storage>) draw_storage(d, kind);
      },
      panel.kind);
  draw_footer(d);
}

}  // namespace qlm::app
