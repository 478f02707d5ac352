/*
 * Checks the text and colour of tooltip lines, the word wrap with its cache, and the placement and
 * drawing of the panel. The content tests build small definitions from XML, ask for the lines of
 * one item and compare them whole or by their first words. The wrap and placement tests run on a
 * null UI context, measuring text with the same function as the code under test, so that wrap
 * expectations do not depend on exact glyph widths.
 */
#include "hud/tooltip.hpp"

#include "base/utf8.hpp"
#include "gfx/emote_text.hpp"
#include "hud/hud_fixture.hpp"
#include "hud/tooltip_draw.hpp"
#include "view/frame_layout.hpp"

namespace qlm::app {
namespace {

using testing::item_xml;
using testing::object_at;

// The line colours expected below: better or worse than the worn item, a value with nothing to
// compare, and plain text.
constexpr uint32_t kBetter = 0x00FF00, kWorse = 0xFF0000, kNeutral = 0xFFFF8F, kPlain = 0xB3B3B3;

// A line reduced to text and colour; size and font are checked separately where they matter.
struct Shown {
  std::string text;
  uint32_t colour;
  bool operator==(const Shown&) const = default;
};
// Found by the test framework through the argument's type, so a failed comparison prints the text
// and the colour in hexadecimal.
void PrintTo(const Shown& s, std::ostream* os) { *os << '"' << s.text << "\" 0x" << std::hex << s.colour; }

std::vector<Shown> shown(const std::vector<TooltipLine>& lines) {
  std::vector<Shown> out;
  for (const TooltipLine& line : lines) out.push_back({line.text, line.colour});
  return out;
}
// The lines after the name and the tier.
std::vector<Shown> shown_after_tier(const std::vector<TooltipLine>& lines) {
  std::vector<Shown> all = shown(lines);
  // The bound of two is cut to the list's length, so a tooltip with a single line gives an empty
  // list instead of erasing past the end.
  all.erase(all.begin(), all.begin() + std::min<ptrdiff_t>(2, std::ssize(all)));
  return all;
}
// Gives the first line with this beginning. An empty result lets a test state that a line is
// absent.
std::optional<Shown> line_starting(const std::vector<TooltipLine>& lines, std::string_view start) {
  for (const TooltipLine& line : lines) {
    if (line.text.starts_with(start)) return Shown{line.text, line.colour};
  }
  return std::nullopt;
}

// The class of the player in these tests, type 1. Its four slot types belong to the worn items in
// stats 8 to 11, so stat 8 holds the item for slot type 8 and stat 11 the one for slot type 9.
const std::string kWizard =
    R"(<Object type="1" id="Wizard"><Class>Player</Class><Player/><SlotTypes>8, 11, 14, 9</SlotTypes></Object>)";
// Its range is 140 * 500 / 10000 = 7. Shot count and rate of fire are left out on purpose of the
// defaults: one shot and 100%.
const std::string kOakWand = item_xml(0x10, R"(<SlotType>8</SlotType><Tier>0</Tier>
      <Projectile id="0"><Speed>140</Speed><LifetimeMS>500</LifetimeMS><MinDamage>20</MinDamage>
      <MaxDamage>20</MaxDamage></Projectile>)");
// Differs from the oak wand in each compared number: 2 shots against 1, average damage 15 against
// 20, range 155 * 475 / 10000 = 7.3625 against 7, and rate of fire 0.9 against 1.
const std::string kFireWand = item_xml(0x11, R"(<SlotType>8</SlotType><Tier>3</Tier><NumProjectiles>2</NumProjectiles>
      <RateOfFire>0.9</RateOfFire>
      <Projectile id="0"><Speed>155</Speed><LifetimeMS>475</LifetimeMS><MinDamage>10</MinDamage>
      <MaxDamage>20</MaxDamage><ConditionEffect>Burning</ConditionEffect></Projectile>)");

TEST(ItemTooltip, AnUnknownItemHasOneLine) {
  const auto lines = build_item_tooltip(testing::objects_from(""), 0x10, nullptr, slot_kind::kInventory);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (TooltipLine{"Unknown item", 14, 0xFFFFFF, 1}));
}

TEST(ItemTooltip, AWeaponWithoutComparison) {
  const auto defs = testing::objects_from(kOakWand);
  const auto lines = build_item_tooltip(defs, 0x10, nullptr, slot_kind::kInventory);
  // Equal minimum and maximum damage show as one number. Without a player there is nothing to
  // compare with, so the values are neutral, and the hint to equip still appears.
  EXPECT_EQ(shown(lines), (std::vector<Shown>{{"Item 16", 0xFFFFFF},
                                              {"T0", 0xFFFFFF},
                                              {"Shots: 1", kNeutral},
                                              {"Damage: 20", kNeutral},
                                              {"Range: 7", kNeutral},
                                              {"Rate of Fire: 100%", kNeutral},
                                              {"Double-click to equip", kPlain}}));
  EXPECT_EQ(lines[0].size, 16);
  EXPECT_EQ(lines[0].font, 1);
  EXPECT_EQ(lines[1].size, 14);
}

TEST(ItemTooltip, ComparesWithTheWornWeapon) {
  const auto defs = testing::objects_from(kWizard + kOakWand + kFireWand);
  // Stat 8 is the first equipment slot, so the player wears the oak wand that the fire wand is
  // compared with.
  const auto player = object_at(1, 1, 0, 0, {{8, 0x10}});
  const auto lines = build_item_tooltip(defs, 0x11, &player, slot_kind::kInventory);
  EXPECT_EQ(line_starting(lines, "Shots"), (Shown{"Shots: 2", kBetter}));
  // The averages decide the colour: 15 is below 20, although the upper end of the range equals the
  // worn wand's damage.
  EXPECT_EQ(line_starting(lines, "Damage"), (Shown{"Damage: 10 - 20", kWorse}));
  EXPECT_EQ(line_starting(lines, "Range"), (Shown{"Range: 7.36", kBetter}));
  EXPECT_EQ(line_starting(lines, "Rate of Fire"), (Shown{"Rate of Fire: 90%", kWorse}));
  EXPECT_EQ(line_starting(lines, "Shot effect"), (Shown{"Shot effect: Burning", kNeutral}));
  EXPECT_EQ(line_starting(lines, "Not usable"), std::nullopt);

  // The worn item itself, and any item in an equipment slot, compare with nothing.
  const auto worn = build_item_tooltip(defs, 0x10, &player, slot_kind::kInventory);
  EXPECT_EQ(line_starting(worn, "Damage"), (Shown{"Damage: 20", kNeutral}));
  const auto equipped = build_item_tooltip(defs, 0x11, &player, slot_kind::kEquipment);
  EXPECT_EQ(line_starting(equipped, "Shots"), (Shown{"Shots: 2", kNeutral}));
  // An item already in an equipment slot gets no hint to equip it.
  EXPECT_EQ(line_starting(equipped, "Double-click"), std::nullopt);
}

TEST(ItemTooltip, LabelsTiersAndDescriptions) {
  const auto defs = testing::objects_from(
      item_xml(1, "<Legendary/><Admin/><Tier>4</Tier>") + item_xml(2, "<SlotType>9</SlotType>", " setType=\"0x7\"") +
      item_xml(3, "<SlotType>9</SlotType>") + item_xml(4, "<Consumable/><SlotType>10</SlotType>") +
      item_xml(5, "<Description>First\\n\\nThird</Description>") +
      item_xml(6, "<Description>First\r\n  \r\n  Third\n</Description>"));
  // The label colours the name, and the tier line keeps its "T4" text but takes a colour of its
  // own.
  const auto labelled = build_item_tooltip(defs, 1, nullptr, slot_kind::kInventory);
  EXPECT_EQ(labelled[0].colour, 0xFF8BDEu);
  EXPECT_EQ(shown(labelled)[1], (Shown{"T4", 0xFC65D0}));
  // Without a tier the second line depends on the item: a set type gives "ST", other equipment
  // "UT", and a consumable says that it is used up.
  EXPECT_EQ(shown(build_item_tooltip(defs, 2, nullptr, 1))[1], (Shown{"ST", 0xF2FF00}));
  EXPECT_EQ(shown(build_item_tooltip(defs, 3, nullptr, 1))[1], (Shown{"UT", 0xE22BC9}));
  EXPECT_EQ(shown(build_item_tooltip(defs, 4, nullptr, 1))[1], (Shown{"Consumed with use", kPlain}));
  // Item 5 holds a backslash followed by n, item 6 real line breaks with carriage returns and
  // blanks around them. Both must give the same lines, and the break at the end of item 6 must not
  // add another.
  for (uint16_t type : {5, 6}) {
    const auto lines = build_item_tooltip(defs, type, nullptr, slot_kind::kTrade);
    // Name, tier line and three description lines; the trade slot adds no click hint. The blank
    // line is kept as an empty one of size 6, a smaller gap than a full text line.
    ASSERT_EQ(lines.size(), 5u) << type;
    EXPECT_EQ(lines[2], (TooltipLine{"First", 13, kPlain, 0}));
    EXPECT_EQ(lines[3], (TooltipLine{"", 6, kPlain, 0}));
    EXPECT_EQ(lines[4], (TooltipLine{"Third", 13, kPlain, 0}));
  }
}

TEST(ItemTooltip, AbilitiesCostsAndBonuses) {
  const auto defs = testing::objects_from(
      kWizard +
      item_xml(0x20, R"(<SlotType>11</SlotType><Tier>2</Tier><Usable/><MpCost> 60 </MpCost>
        <Activate amount="90" range="4.5">HealNova</Activate>
        <Activate ignoreOnTooltip="true">Shoot</Activate>
        <Activate petDps="40" petHp="15" petHpMs="2500">PermaPet</Activate>)") +
      item_xml(0x21, R"(<SlotType>11</SlotType><Usable/><MpCost>50</MpCost><Cooldown>2</Cooldown>)") +
      item_xml(0x30, R"(<SlotType>9</SlotType><Tier>1</Tier><FameBonus>5</FameBonus><Doses>3</Doses>
        <ActivateOnEquip stat="20" amount="0">IncrementStat</ActivateOnEquip>
        <ActivateOnEquip stat="21" amount="-3">IncrementStat</ActivateOnEquip><Soulbound/>)") +
      item_xml(0x31, R"(<SlotType>9</SlotType>
        <ActivateOnEquip stat="20" amount="2">IncrementStat</ActivateOnEquip>
        <ActivateOnEquip stat="21" amount="-4">IncrementStat</ActivateOnEquip>)"));
  const auto spell = build_item_tooltip(defs, 0x20, nullptr, slot_kind::kInventory);
  // The blanks around the cost are ignored, a missing cooldown shows as 0.5 seconds, and the
  // activation marked to be ignored leaves no line. The pet's 2500 milliseconds are shown as 2.5s.
  EXPECT_EQ(shown_after_tier(spell),
            (std::vector<Shown>{{"MP Cost: 60", kNeutral},
                                {"Cooldown: 0.5 secs", kNeutral},
                                {"Heals 90 HP to you and allies within 4.5 sqrs", kNeutral},
                                {"Gives a permanent pet", kNeutral},
                                {"    Pet damage: 40 per second", kNeutral},
                                {"    Pet heals 15 HP every 2.5s", kNeutral},
                                {"Double-click to equip", kPlain}}));
  // Worn in the second slot: a higher cost and a longer cooldown are worse.
  const auto player = object_at(1, 1, 0, 0, {{9, 0x20}, {11, 0x31}});
  const auto other = build_item_tooltip(defs, 0x21, &player, slot_kind::kInventory);
  // Costs compare the other way round from damage: 50 is better than the worn 60, while 2 seconds
  // are worse than the default 0.5.
  EXPECT_EQ(line_starting(other, "MP Cost"), (Shown{"MP Cost: 50", kBetter}));
  EXPECT_EQ(line_starting(other, "Cooldown"), (Shown{"Cooldown: 2 secs", kWorse}));

  const auto ring = build_item_tooltip(defs, 0x30, nullptr, slot_kind::kInventory);
  // With nothing worn the sign decides the colour: zero counts as better and -3 as worse. The list
  // also fixes the order of the lines, with the soulbound note after the click hint.
  EXPECT_EQ(shown_after_tier(ring),
            (std::vector<Shown>{{"Doses: 3", kNeutral},
                                {"Fame Bonus: 5%", kNeutral},
                                {"On Equip:", kPlain},
                                {"    +0 Attack", kBetter},
                                {"    -3 Defense", kWorse},
                                {"Double-click to equip", kPlain},
                                {"Soulbound", kPlain}}));
  const auto compared = build_item_tooltip(defs, 0x30, &player, slot_kind::kInventory);
  EXPECT_EQ(line_starting(compared, "Fame"), (Shown{"Fame Bonus: 5%", kBetter}));  // against none: 0
  // Against the worn ring the difference decides instead of the sign: +0 is below its +2, so
  // worse, and -3 is above its -4, so better.
  EXPECT_EQ(line_starting(compared, "    +0"), (Shown{"    +0 Attack", kWorse}));
  EXPECT_EQ(line_starting(compared, "    -3"), (Shown{"    -3 Defense", kBetter}));
}

TEST(ItemTooltip, UsageHintsAndWhoCanUseIt) {
  const auto defs = testing::objects_from(
      kWizard + item_xml(0x40, "<SlotType>1</SlotType><Tier>1</Tier>") +
      item_xml(0x41, "<SlotType>10</SlotType><Consumable/><InvUse/>") +
      item_xml(0x42, "<SlotType>11</SlotType><Usable/>") + item_xml(0x43, "<SlotType>10</SlotType>"));
  const auto player = object_at(1, 1, 0, 0);
  // Slot type 1 is not among the wizard's four, so the last line names the class that cannot use
  // the item.
  const auto sword = build_item_tooltip(defs, 0x40, &player, slot_kind::kInventory);
  EXPECT_EQ(shown(sword).back(), (Shown{"Not usable by Wizard", 0xFC8642}));
  EXPECT_EQ(line_starting(sword, "Double"), std::nullopt) << "no hint to equip what the class cannot wear";
  // The counterpart: slot type 8 is one of the wizard's, so the hint to equip returns.
  const auto wizard_bound = testing::objects_from(kWizard + item_xml(0x44, "<SlotType>8</SlotType>"));
  EXPECT_EQ(line_starting(build_item_tooltip(wizard_bound, 0x44, &player, slot_kind::kInventory), "Double"),
            (Shown{"Double-click to equip", kPlain}));
  // Taking an item from a container does not depend on the class, so the hint is there even for a
  // sword the wizard cannot wear.
  EXPECT_EQ(line_starting(build_item_tooltip(defs, 0x40, &player, slot_kind::kContainer), "Double"),
            (Shown{"Double-click to take", kPlain}));
  EXPECT_EQ(line_starting(build_item_tooltip(defs, 0x40, &player, slot_kind::kTrade), "Double"), std::nullopt);
  // With no definition there is no class name to show, and the line falls back to "you".
  const auto stranger = object_at(1, 0x77, 0, 0);  // a class without a definition
  EXPECT_EQ(shown(build_item_tooltip(defs, 0x40, &stranger, 1)).back().text, "Not usable by you");

  // Slot type 10 is not among the wizard's slots either, but this item is used from the inventory,
  // so it must not be called unusable.
  const auto potion = build_item_tooltip(defs, 0x41, &player, slot_kind::kInventory);
  EXPECT_EQ(line_starting(potion, "Double"), (Shown{"Double-click or shift-click to use", 0xFFFFFF}));
  EXPECT_EQ(line_starting(potion, "Not usable"), std::nullopt);
  // The same slot type without the consumable and inventory-use marks gets no hint at all.
  EXPECT_EQ(line_starting(build_item_tooltip(defs, 0x43, &player, 1), "Double"), std::nullopt);
  // A usable item in an equipment slot is triggered by a key instead of a click.
  EXPECT_EQ(line_starting(build_item_tooltip(defs, 0x42, &player, slot_kind::kEquipment), "Press"),
            (Shown{"Press [Space] in the world to use", 0xFFFFFF}));
}

TEST(ItemTooltip, SlotTypeNames) {
  EXPECT_EQ(slot_type_name(0), "Any");
  EXPECT_EQ(slot_type_name(6), "Leather Armor");
  // The last number with a name of its own; the next one checks the fallback.
  EXPECT_EQ(slot_type_name(24), "Shuriken");
  EXPECT_EQ(slot_type_name(25), "Item");
  EXPECT_EQ(TooltipLine::grey("Ring"), (TooltipLine{"Ring", 14, 0x9B9B9B, 0}));
}

class WrapTextRuns : public ::testing::Test {
 protected:
  // Declared before the context, which is built from it: members are initialised in this order.
  testing::NullUi null_ui;
  UiCtx ui = null_ui.ui();
  // Measures at size 14, the size that rows() wraps at, so a limit built from it matches what the
  // wrap computes.
  float width(std::string_view text) {
    return text_width_with_emotes(ui.sprites, ui.fonts, ui.glyphs, ui.renderer, text, 14, 0);
  }
  // Wraps one run and joins the pieces of each row, checking on the way that the pieces keep the
  // run's colour.
  std::vector<std::string> rows(std::string text, float max_width, float start_x = 0) {
    const ColouredText run{std::move(text), 0xABCDEF};
    std::vector<std::string> out;
    for (const auto& row : wrap_text_runs(ui, std::span(&run, 1), 14, max_width, start_x)) {
      std::string joined;
      for (const ColouredText& piece : row) {
        EXPECT_EQ(piece.colour, 0xABCDEFu);
        joined += piece.text;
      }
      out.push_back(joined);
    }
    return out;
  }
};

TEST_F(WrapTextRuns, BreaksAfterSpacesAndCutsLongWords) {
  using V = std::vector<std::string>;
  // The wrap starts with one row, so an empty text gives one empty row and not an empty list.
  EXPECT_EQ(rows("", 100), V{""});
  const float two_words = width("red fox ");
  // One pixel of slack lets the first two words fit with their trailing space but leaves no room
  // for the third.
  EXPECT_EQ(rows("red fox jumps", two_words + 1), (V{"red fox ", "jumps"}));
  EXPECT_EQ(rows("red fox", 1000, 990), (V{"", "red fox"}));  // no room left on the first row
  // A word wider than a row: rows of whole characters, as many as fit, at least one.
  const float abc = width("abc");
  // The small addition absorbs rounding in the summed advances; without it the third character
  // might miss the limit.
  EXPECT_EQ(rows("abcabcab", abc + 0.01f), (V{"abc", "abc", "ab"}));
  // As the rule is written, the last cut also opens a row, which stays empty.
  EXPECT_EQ(rows("wide", 1), (V{"w", "i", "d", "e", ""}));
  // The letter takes two bytes in UTF-8, so a cut made by bytes could split it and a wrong count
  // would show here.
  EXPECT_EQ(rows("ééé", width("éé") + 0.01f), (V{"éé", "é"}));
}

TEST_F(WrapTextRuns, KeepsEachRunsColourAndIsKept) {
  const std::vector<ColouredText> runs{{"Name: ", 0xFF0000}, {"hello there", 0x00FF00}};
  // The row's width carries over from one run to the next: the limit holds "Name: " and "hello "
  // together, and "there" moves down.
  const WrappedRows first = wrap_text_runs(ui, runs, 14, width("Name: hello ") + 1, 0);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], (std::vector<ColouredText>{{"Name: ", 0xFF0000}, {"hello ", 0x00FF00}}));
  EXPECT_EQ(first[1], (std::vector<ColouredText>{{"there", 0x00FF00}}));
  EXPECT_EQ(ui.glyphs.wraps.entries.size(), 1u);
  // The same text, size, width and start find the stored entry, so the result is equal and the
  // count stays at one.
  EXPECT_EQ(wrap_text_runs(ui, runs, 14, width("Name: hello ") + 1, 0), first);
  EXPECT_EQ(ui.glyphs.wraps.entries.size(), 1u);
  wrap_text_runs(ui, runs, 14, 500, 0);  // another width is another entry
  EXPECT_EQ(ui.glyphs.wraps.entries.size(), 2u);
}

TEST_F(WrapTextRuns, AServerSizedTextKeepsEveryByteAndStaysBounded) {
  std::string text;
  // Leaving out the space after each fifth piece glues it to the following one, so the text mixes
  // word lengths. The resize below then cuts it to exactly 65535 bytes.
  for (int i = 0; text.size() < 65535; ++i) text += (i % 7 == 0 ? "x" : "word") + std::string(i % 5 ? " " : "");
  text.resize(65535);
  const auto wrapped = rows(text, 200);
  std::string joined;
  for (const auto& row : wrapped) {
    EXPECT_LE(width(row), 200 + width(" ")) << row;  // a trailing space may hang over
    joined += row;
  }
  // Joined rows must equal the input, so the wrap neither trims the spaces at row ends nor loses
  // characters.
  EXPECT_EQ(joined, text);
  // The number makes each text a new key, five more than the cache may hold, so the limit is
  // certain to be reached.
  for (int k = 0; k < int(WrapCache::kMaxEntries) + 5; ++k) rows("line " + std::to_string(k), 300);
  EXPECT_LE(ui.glyphs.wraps.entries.size(), WrapCache::kMaxEntries);
}

}  // namespace
}  // namespace qlm::app

namespace qlm::app {
namespace {

class TooltipPlacement : public ::testing::Test {
 protected:
  testing::NullUi null_ui;
  UiCtx ui = null_ui.ui();
  // Name, tier and description: two heading lines to sit beside the icon, and a third to go below
  // it.
  const std::vector<TooltipLine> lines{{"Ember Wand", 16, 0xFFFFFF, 1}, {"T5", 14, 0xFFFFFF, 1},
                                       {"Warm to the touch.", 13, 0xB3B3B3, 0}};
};

TEST_F(TooltipPlacement, FlipsNearTheRightEdgeAndStaysOnScreen) {
  const FrameLayout wide{800, 600, 1, 600};
  const TooltipLayout right = layout_tooltip(ui, wide, lines, true, 100, 50);
  // The pointer's 100 plus 16 to the right; the top is 50 plus 8 below it.
  EXPECT_FLOAT_EQ(right.panel.x, 116);
  EXPECT_FLOAT_EQ(right.panel.y, 58);
  EXPECT_FLOAT_EQ(right.panel.w, 230);
  // Two rows beside the 44-pixel icon, then the description 4 pixels below it.
  ASSERT_EQ(right.rows.size(), 3u);
  EXPECT_FLOAT_EQ(right.rows[0].x, 116 + 10 + 44);
  EXPECT_FLOAT_EQ(right.rows[0].y, 58 + 10);
  EXPECT_FLOAT_EQ(right.rows[1].y, 58 + 10 + 16 * 1.25f);
  EXPECT_FLOAT_EQ(right.rows[2].x, 116 + 10);
  // The headings end at 20 + 17.5 = 37.5, above the icon's lower edge, so the icon's 44 plus the
  // gap of 4 sets this row.
  EXPECT_FLOAT_EQ(right.rows[2].y, 58 + 10 + 48);
  // The description takes one row of 16.25 pixels, and the insets of 10 above and below make up
  // the 20.
  EXPECT_FLOAT_EQ(right.panel.h, 48 + 13 * 1.25f + 20);

  // Opening to the right would end at 716 + 230 = 946, past the width of 800.
  const TooltipLayout flipped = layout_tooltip(ui, wide, lines, true, 700, 50);
  EXPECT_FLOAT_EQ(flipped.panel.x, 700 - 230 - 8);
  const TooltipLayout low = layout_tooltip(ui, wide, lines, false, 100, 590);
  EXPECT_FLOAT_EQ(low.panel.y + low.panel.h, 600);  // pushed up to the bottom edge
  EXPECT_FLOAT_EQ(low.rows[0].x, 116 + 10);          // no icon, no indent

  // At scale 2 the panel is 460 wide, so neither side of the pointer has room: the flip gives 150
  // - 460 - 16 = -326, which is clamped to 0.
  const FrameLayout narrow{300, 60, 2, 0};
  const TooltipLayout clamped = layout_tooltip(ui, narrow, lines, true, 150, 40);
  EXPECT_FLOAT_EQ(clamped.panel.x, 0);
  EXPECT_FLOAT_EQ(clamped.panel.y, 0);  // taller than the window: never above its top
}

TEST_F(TooltipPlacement, DrawsShadowBorderBodyTintAndText) {
  null_ui.renderer->begin_frame();
  draw_tooltip(ui, FrameLayout{800, 600, 1, 600}, lines, std::nullopt, 0x7FB2FF, 100, 50);
  // Taken before the next frame begins, since the renderer's vertex list starts afresh there.
  const size_t with_border = null_ui.renderer->vertices.size();
  EXPECT_GT(null_ui.renderer->instances.size(), 20u);  // the glyphs
  null_ui.renderer->begin_frame();
  draw_tooltip(ui, FrameLayout{800, 600, 1, 600}, lines, std::nullopt, std::nullopt, 100, 50);
  // Without a border colour the rim is still drawn in the default one, so the tint is the only
  // shape that disappears.
  EXPECT_EQ(with_border - null_ui.renderer->vertices.size(), 24u * 3);  // the header tint: one rounded rect
}

}  // namespace
}  // namespace qlm::app
