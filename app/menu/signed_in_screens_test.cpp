// The screens of a signed-in player through the recording null device: what they push and write
// back for given windows, and the texts and colours their rules choose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "gfx/drawn_text_probe.hpp"
#include "gfx/ui_colours.hpp"
#include "menu/account_screens.hpp"
#include "menu/changelog_window.hpp"
#include "menu/char_select.hpp"
#include "menu/class_quests.hpp"
#include "menu/class_screens.hpp"
#include "menu/legends_screens.hpp"
#include "menu/menu_fixture.hpp"
#include "menu/menu_frame.hpp"
#include "session/class_skins.hpp"

namespace qlm::app {
namespace {

using testing::MenuBench;

// Inside the raw string, \n stays a backslash and an n. The skins each cover one rule: a price, a
// level, a special unlock, one kept from selection, one without a class, and one that is locked
// but can be owned. Old Ranger names its class in decimal, 784 being 0x0310, and stands after a
// skin with a higher type, so order in the file and order by type differ.
constexpr const char* kClasses = R"(
  <Object type="0x0300" id="Knight"><Class>Player</Class><Player/>
    <Description>A sworn shield.\n\nSlow to fall.</Description></Object>
  <Object type="0x0310" id="Ranger"><Class>Player</Class><Player/></Object>
  <Object type="0x1402" id="Dusk Ranger"><Skin/><PlayerClassType>0x0310</PlayerClassType><Cost>500</Cost></Object>
  <Object type="0x1401" id="Old Ranger"><Skin/><PlayerClassType>784</PlayerClassType><UnlockLevel>20</UnlockLevel></Object>
  <Object type="0x1403" id="Gilded Ranger"><Skin/><PlayerClassType>0x0310</PlayerClassType><UnlockSpecial/></Object>
  <Object type="0x1404" id="Hidden Ranger"><Skin/><PlayerClassType>0x0310</PlayerClassType><NoSkinSelect/></Object>
  <Object type="0x1405" id="Stray Skin"><Skin/></Object>
  <Object type="0x1406" id="Owned Locked"><Skin/><PlayerClassType>0x0310</PlayerClassType><UnlockLevel>99</UnlockLevel></Object>
)";

// The fame of 10 and level of 3 are merely plausible values; the tests below tell characters apart
// by id.
net::CharEntry character(int32_t id, uint16_t type = 0x0300) {
  net::CharEntry c;
  c.id = id;
  c.object_type = type;
  c.level = 3;
  c.current_fame = 10;
  return c;
}

net::ServerEntry server(std::string name, float usage = 0) {
  net::ServerEntry entry;
  entry.name = std::move(name);
  entry.usage = usage;
  return entry;
}

// Ids run from 1, so the character at index k has id k + 1, which later tests use to tell which
// card they found. The number of characters may exceed the limit; nothing here ties the two.
net::CharListReply account(size_t characters, int32_t max_chars) {
  net::CharListReply list;
  list.account_name = "Tester";
  list.max_num_chars = max_chars;
  for (size_t k = 0; k < characters; ++k) list.chars.push_back(character(static_cast<int32_t>(k + 1)));
  return list;
}

TEST(ClassQuests, StarsGoalsAndRankColours) {
  // The pairs sit on both sides of each threshold: 20, 150, 400, 800 and 2000. Reaching a
  // threshold earns its star, and negative fame counts as none.
  const std::pair<int32_t, uint32_t> stars[] = {{-5, 0},  {19, 0},  {20, 1},  {149, 1},  {150, 2}, {399, 2},
                                                {400, 3}, {799, 3}, {800, 4}, {1999, 4}, {2000, 5}};
  for (const auto& [fame, count] : stars) EXPECT_EQ(class_stars(fame), count) << fame;
  // The next goal is the first threshold strictly above the fame, so 1999 still aims at 2000,
  // while 2000 has nothing left to reach.
  EXPECT_EQ(next_fame_goal(-1), 20);
  EXPECT_EQ(next_fame_goal(200), 400);
  EXPECT_EQ(next_fame_goal(1999), 2000);
  EXPECT_EQ(next_fame_goal(2000), std::nullopt);
  // The stars divided by the number of classes, rounded down, pick the colour: 100 / 20 = 5, 99 /
  // 20 = 4, 39 / 20 = 1.
  EXPECT_EQ(star_rank_colour(100, 20), 0x00FF50u);
  EXPECT_EQ(star_rank_colour(99, 20), 0xFFFF00u);
  EXPECT_EQ(star_rank_colour(39, 20), 0x314DDBu);
  EXPECT_EQ(star_rank_colour(4, 0), 0xFFFF00u);  // no playable class: the divisor is 1
  EXPECT_EQ(star_rank_colour(0, 4), 0x8A98DEu);
}

TEST(CharSelect, TheClassQuestLineCountsTheCharactersOwnFame) {
  // The goal follows the higher of the two numbers, but the fame shown is the character's own.
  // With 10 and 200 the goal is already 400 and the line still says 10; with 160 and 0 the
  // character's own fame moves the goal.
  EXPECT_EQ(class_quest_line(10, 200), "Class Quest: 10 of 400 Fame");
  EXPECT_EQ(class_quest_line(160, 0), "Class Quest: 160 of 400 Fame");
  EXPECT_EQ(class_quest_line(10, 2000), "Class Quests completed");
}

TEST(CharSelect, TheRankLegendNamesTheRangesOfTheBadgeColours) {
  // Row r spans r * classes to (r + 1) * classes - 1, so row 4 of 20 classes is 80 to 99. The last
  // row is the maximum alone, hence a single number.
  EXPECT_EQ(rank_legend_row(0, 20), ": 0 - 19");
  EXPECT_EQ(rank_legend_row(4, 20), ": 80 - 99");
  EXPECT_EQ(rank_legend_row(5, 20), ": 100");
  // No playable class: the badge counts one, and the legend with it.
  EXPECT_EQ(rank_legend_row(0, 0), ": 0 - 0");
  EXPECT_EQ(rank_legend_row(3, 0), ": 3 - 3");
  // Ties the legend to the badge: a legend row and the colour for its range must share one index.
  EXPECT_EQ(star_rank_colour(3, 0), kStarRankColours[3]);
  EXPECT_EQ(rank_legend_row(5, 0), ": 5");
}

TEST(CharSelect, TheExtraCardBuysASlotOnceTheSlotsAreFull) {
  // The columns are characters, limit, and whether the extra card sells a slot. A limit of 0 or -1
  // counts as full even without characters, so the comparison has to be signed: -1 read as
  // unsigned would look like endless room.
  for (const auto& [characters, max_chars, buys] :
       {std::tuple{size_t{2}, 2, true}, {size_t{1}, 2, false}, {size_t{0}, 0, true}, {size_t{0}, -1, true}}) {
    SCOPED_TRACE(characters);
    MenuBench bench(kClasses);
    bench.menu.screen = Screen::CharSelect;
    bench.menu.char_list = account(characters, max_chars);
    bench.draw(1000, 720);
    EXPECT_EQ(bench.regions(MenuAction::PickChar).size(), characters);
    // Exactly one of the two actions is offered: buying a slot or choosing a class for a free one.
    EXPECT_EQ(bench.regions(MenuAction::AskBuyCharSlot).size(), buys ? 1u : 0u);
    EXPECT_EQ(bench.regions(MenuAction::OpenChooseClass).size(), buys ? 0u : 1u);
  }
}

TEST(CharSelect, NothingWithoutACharacterList) {
  MenuBench bench(kClasses);
  bench.menu.screen = Screen::CharSelect;
  // The screen can be drawn before the list has arrived. It must then offer nothing to press
  // rather than read an absent list.
  bench.draw(1000, 720);
  EXPECT_TRUE(bench.menu.hit_regions.empty());
}

TEST(CharSelect, GridColumnsAndTheScrollWrittenBack) {
  struct Case {
    float w, h;
    uint32_t columns, rows, visible, scroll_after;
    size_t cards_shown;  // character cards
  };
  // Ten characters and the extra card; the scroll asks for row 5.
  const Case cases[] = {
      {800, 600, 2, 6, 5, 1, 8},     // rows 1..5: characters 3..10 and the extra card
      {1920, 1080, 3, 4, 4, 0, 10},  // everything fits
      {300, 150, 1, 11, 1, 5, 1},    // narrower than a card, lower than a row
  };
  // Eleven cells in 2 columns make 6 rows; with 5 visible the last valid scroll is 1, so the 5
  // asked for becomes 1. In 3 columns the 4 rows all fit and the scroll returns to 0. The tiny
  // window still gets one column and one row, and its 11 rows leave a scroll of 5 valid.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    MenuBench bench(kClasses);
    bench.menu.screen = Screen::CharSelect;
    bench.menu.char_list = account(10, 20);
    bench.menu.char_scroll = 5;
    bench.draw(c.w, c.h);
    const float s = menu_scale(c.w, c.h);
    // The count passed is the ten characters plus the extra card, which takes a cell like the
    // others.
    const CharGrid grid = char_grid(11, c.w, c.h, s);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_EQ(grid.visible, c.visible);
    EXPECT_EQ(bench.menu.char_scroll, c.scroll_after);
    const auto cards = bench.regions(MenuAction::PickChar);
    EXPECT_EQ(cards.size(), c.cards_shown);
    ASSERT_FALSE(cards.empty());
    EXPECT_NEAR(cards.front().x, grid.x, 1e-3);
    EXPECT_NEAR(cards.front().y, grid.top, 1e-3);
    // Rows scrolled away hold scroll * columns cards, and ids start at 1: after one row of 2, the
    // first card shown is character 3.
    EXPECT_EQ(cards.front().arg_u32, c.scroll_after * c.columns + 1);
  }
}

TEST(CharSelect, TopButtonsGuestAndServerPill) {
  MenuBench bench(kClasses);
  bench.menu.screen = Screen::CharSelect;
  bench.menu.char_list = account(1, 2);
  // A guest has no account page to open and is offered registration in its place.
  bench.menu.guest = true;
  // With a single server there is nothing to step through, so the pill comes without arrows until
  // a second one is added below.
  bench.menu.char_list->servers = {server("Solo")};
  bench.draw(1000, 720);
  EXPECT_EQ(bench.regions(MenuAction::OpenRegister).size(), 1u);
  EXPECT_TRUE(bench.regions(MenuAction::OpenAccount).empty());
  // Main menu is the rightmost button, Changelog the leftmost.
  EXPECT_GT(bench.region(MenuAction::OpenMainMenu).x, bench.region(MenuAction::ShowChangelog).x);
  EXPECT_EQ(bench.regions(MenuAction::OpenServers).size(), 2u);  // the button and the pill
  EXPECT_TRUE(bench.regions(MenuAction::NextServer).empty());

  bench.menu.char_list->servers.push_back(server("Duo"));
  // An index beyond the two servers, as a shorter list may leave behind. The pill and both arrows
  // must still be drawn.
  bench.menu.chosen_server = 9;
  bench.draw(1000, 720);
  EXPECT_EQ(bench.regions(MenuAction::PreviousServer).size(), 1u);
  EXPECT_EQ(bench.regions(MenuAction::NextServer).size(), 1u);
  EXPECT_LT(bench.region(MenuAction::PreviousServer).x, bench.region(MenuAction::NextServer).x);
}

// The version toast of the first seconds lies over nothing that can be clicked, on every screen it
// can show on while it lasts: not "‹ Back" of the forms, the character select's top bar, cards,
// server pill or arrows (with a short grid or a full one), nor the buttons of the other screens.
TEST(MenuScreens, TheVersionToastCoversNothingClickable) {
  // The sizes vary both the scale and how far the cards reach down, so the free space for the
  // toast differs from case to case.
  const struct {
    float w, h;
    size_t characters;
  } sizes[] = {{800, 600, 3}, {1000, 720, 3}, {1280, 720, 12}, {1920, 1080, 12}, {640, 400, 12}};
  const Screen screens[] = {Screen::MainMenu,    Screen::SignIn,    Screen::Register, Screen::CharSelect,
                            Screen::ChooseClass, Screen::ClassPage, Screen::Legends,  Screen::Graveyard,
                            Screen::Account,     Screen::Servers};
  for (const auto& c : sizes) {
    for (const Screen screen : screens) {
      SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)) + " screen " +
                   std::to_string(int(screen)));
      MenuBench bench(kClasses);
      bench.menu.screen = screen;
      bench.menu.class_type = 0x0310;
      // The main menu is drawn without an account, the other screens with one, so their cards,
      // rows and buttons are there to be avoided.
      if (screen != Screen::MainMenu) {
        bench.menu.char_list = account(c.characters, 20);
        bench.menu.char_list->servers = {server("Lanternfall"), server("Emberdeep")};
      }
      bench.menu.version_label = "v1.2.8 (c7fb74a3)  \u00b7  Changelog";
      bench.draw(c.w, c.h);
      const float s = menu_scale(c.w, c.h);
      // The two texts differ in length and so in toast width; a corner that suits one may be too
      // narrow for the other.
      for (const char* text : {"You're playing version 1.2.8", "Updated to version 1.2.8"}) {
        UiCtx ui = bench.ui();
        // The corner is chosen from the regions of the frame just drawn, so this call has to
        // follow the draw at the same size.
        const ToastCorner corner = menu_toast_corner(screen, c.w, c.h, s, toast_width(ui, text, s),
                                                     toast_height(s), bench.menu.hit_regions);
        ChangelogWindow changelog;
        changelog.toast_text = text;
        changelog.toast_expiry_ms = 10000;
        changelog.draw_toast(ui, corner.x, corner.y, s, -1, -1, 0);
        ASSERT_TRUE(changelog.toast_rect);
        // Tests the rectangle that draw_toast recorded, not the one asked for, so a difference
        // between toast_width and the drawn toast would show up.
        const UiRect toast = *changelog.toast_rect;
        if (screen == Screen::CharSelect) {
          EXPECT_GE(toast.y, 68 * s) << "below the top bar with the account's name";
        }
        EXPECT_LE(toast.y + toast.h, c.h);
        for (const MenuHitRegion& r : bench.menu.hit_regions) {
          // Two rectangles are apart when one ends before the other begins on either axis.
          // Touching edges pass: a toast ending at x = 216 may sit beside a button starting there.
          const bool apart = r.x + r.w <= toast.x || toast.x + toast.w <= r.x || r.y + r.h <= toast.y ||
                             toast.y + toast.h <= r.y;
          EXPECT_TRUE(apart) << "action " << int(r.action) << " at " << r.x << "," << r.y;
        }
      }
    }
  }
  // The main menu keeps it in the top-left corner.
  MenuBench bench;
  bench.draw(1000, 720);
  // Passes a plain 200 by 54 toast at scale 1, so the expected margin of 16 needs no scaling.
  const ToastCorner main_menu =
      menu_toast_corner(Screen::MainMenu, 1000, 720, 1, 200, 54, bench.menu.hit_regions);
  EXPECT_FLOAT_EQ(main_menu.x, 16);
  EXPECT_FLOAT_EQ(main_menu.y, 16);
}

TEST(CharSelect, TheDeleteButtonComesWithTheHoveredCard) {
  MenuBench bench(kClasses);
  bench.menu.screen = Screen::CharSelect;
  bench.menu.char_list = account(1, 2);
  bench.draw(1000, 720);
  EXPECT_TRUE(bench.regions(MenuAction::AskDeleteChar).empty());
  // A copy, because its position is still needed after the next draw has moved the card.
  const MenuHitRegion card = bench.region(MenuAction::PickChar);
  bench.draw(1000, 720, card.x + 20, card.y + 20);
  const MenuHitRegion lifted = bench.region(MenuAction::PickChar);
  // The hovered card is drawn 2 pixels higher, and its region moves with it, so what is pressed
  // matches what is seen.
  EXPECT_NEAR(lifted.y, card.y - 2, 1e-3);
  ASSERT_EQ(bench.regions(MenuAction::AskDeleteChar).size(), 1u);
  EXPECT_EQ(bench.region(MenuAction::AskDeleteChar).arg_u32, 1u);
  // Later regions win: the delete button comes right after its card.
  const auto& regions = bench.menu.hit_regions;
  const auto card_at = std::find_if(regions.begin(), regions.end(),
                                    [](const MenuHitRegion& r) { return r.action == MenuAction::PickChar; });
  // The order matters because the button lies on the card: were the card's region later, pressing
  // the cross would pick the character instead.
  ASSERT_NE(card_at + 1, regions.end());
  EXPECT_EQ((card_at + 1)->action, MenuAction::AskDeleteChar);
}

// A change on its way says so where it was asked for, and what asked for it cannot be pressed
// again: the password button, the skin, the slot card, the deleted character's cross.
TEST(MenuScreens, ChangesInFlightOfferNothingToPressAgain) {
  MenuBench bench(kClasses);
  bench.menu.char_list = account(2, 2);
  bench.menu.screen = Screen::Account;
  bench.menu.in_flight.password = true;
  bench.draw(1000, 720);
  EXPECT_TRUE(bench.regions(MenuAction::SubmitChangePassword).empty());
  EXPECT_EQ(bench.regions(MenuAction::Back).size(), 1u) << "the player may leave meanwhile";

  bench.menu.screen = Screen::ClassPage;
  bench.menu.class_type = 0x0310;
  // 0x1402 is the only skin this account could buy. While its purchase is under way it loses its
  // region too, which leaves the classic look, skin type 0.
  bench.menu.in_flight.skins = {0x1402};
  bench.draw(1000, 720);
  const auto picks = bench.regions(MenuAction::PickSkin);
  ASSERT_EQ(picks.size(), 1u);
  EXPECT_EQ(picks[0].arg_u16, 0) << "only the classic look";

  bench.menu.screen = Screen::CharSelect;
  bench.draw(1000, 720);
  // Shows first that the slot card can be pressed when nothing is under way, so its absence below
  // is due to the flag and not to the account.
  ASSERT_EQ(bench.regions(MenuAction::AskBuyCharSlot).size(), 1u);
  const MenuHitRegion card = bench.regions(MenuAction::PickChar)[0];
  bench.menu.in_flight.char_slot = true;
  bench.menu.in_flight.deleted_chars = {static_cast<int32_t>(1)};
  // The pointer rests on the card of character 1, which would normally bring up its delete button;
  // only the pending deletion holds it back.
  bench.draw(1000, 720, card.x + 20, card.y + 20);
  EXPECT_TRUE(bench.regions(MenuAction::AskBuyCharSlot).empty());
  EXPECT_TRUE(bench.regions(MenuAction::AskDeleteChar).empty()) << "the hovered card is being deleted";
  // Both cards keep their pick regions: the deletion under way does not take the character out of
  // the list.
  EXPECT_EQ(bench.regions(MenuAction::PickChar).size(), 2u);
}

TEST(ClassSkins, OnlyTheClassesOfferedSkinsInTypeOrder) {
  MenuBench bench(kClasses);
  net::CharListReply list = account(0, 1);
  // With 12 in the stats of the class, the skin that asks for level 20 stays locked.
  list.class_stats[0x0310] = {12, 40};
  list.owned_skins = {0x1406};
  const auto skins = class_skins(bench.definitions, 0x0310, list);
  // Four of the six skins belong here. 0x1404 is barred by NoSkinSelect and 0x1405 names no class.
  // The rest come by type, so 0x1401 leads although 0x1402 is defined first.
  ASSERT_EQ(skins.size(), 4u);
  EXPECT_EQ(skins[0].definition->type, 0x1401);
  EXPECT_TRUE(skins[0].locked);
  EXPECT_EQ(skins[0].unlock_level, 20);
  EXPECT_EQ(skins[1].cost, 500u);
  // Gilded Ranger names no cost in the definitions, so this 300 is a fallback and not a value read
  // from them.
  EXPECT_EQ(skins[2].cost, 300u);
  EXPECT_TRUE(skins[2].unlock_special);
  EXPECT_TRUE(skins[3].owned);
  EXPECT_EQ(class_skins(bench.definitions, 0, list).size(), 1u);  // no PlayerClassType: class 0

  // The cells are the skins with the classic look put in front, so cell n is skin n - 1. The
  // classic look has type 0 and counts as owned for everyone.
  const auto cells = skin_cells(bench.definitions, *bench.definitions.object(0x0310), list);
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ(cells[0].skin_type, 0);
  EXPECT_TRUE(cells[0].owned);
  // The label says what stands between the player and the skin: a level, a price or a special
  // unlock. Of these, only the price can be settled here, so only that cell can be picked.
  EXPECT_EQ(cells[1].label, "Level 20");
  EXPECT_FALSE(cells[1].pickable());
  EXPECT_EQ(cells[2].label, "500 gold");
  EXPECT_TRUE(cells[2].buyable);
  EXPECT_EQ(cells[3].label, "Special");
  EXPECT_FALSE(cells[3].pickable());
  EXPECT_EQ(cells[4].label, std::nullopt);  // owned, though locked
  EXPECT_TRUE(cells[4].pickable());
}

TEST(ClassScreens, TilesRegionsAndPickableCells) {
  MenuBench bench(kClasses);
  bench.menu.screen = Screen::ChooseClass;
  bench.menu.char_list = account(0, 1);
  bench.draw(1000, 720);
  const auto tiles = bench.regions(MenuAction::OpenClassPage);
  // Only classes become tiles; the skins among the definitions are passed over. The tiles come in
  // order of type.
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0].arg_u16, 0x0300);
  EXPECT_EQ(tiles[1].arg_u16, 0x0310);
  EXPECT_EQ(bench.regions(MenuAction::Back).size(), 1u);

  bench.menu.screen = Screen::ClassPage;
  bench.menu.class_type = 0x0310;
  bench.draw(1000, 720);
  const auto picks = bench.regions(MenuAction::PickSkin);
  // This account owns no skins, so Owned Locked, needing level 99, is closed here as well. Cells
  // that cannot be picked get no region at all.
  ASSERT_EQ(picks.size(), 2u);  // the classic look and the skin for sale
  EXPECT_EQ(picks[0].arg_u16, 0);
  EXPECT_EQ(picks[1].arg_u16, 0x1402);
  EXPECT_EQ(bench.regions(MenuAction::SubmitCreateChar).size(), 1u);

  bench.menu.class_type = 0x7777;  // no such class: not even a back button
  bench.draw(1000, 720);
  EXPECT_TRUE(bench.regions(MenuAction::Back).empty());
}

// Fewer classes than a row holds stand in the middle of the window, at every window size; a name
// wider than its tile is drawn smaller, so the next tile never covers its end.
TEST(ClassScreens, TheTilesAreCentredAndTheirNamesFitThem) {
  // Three tiles leave the first row partly empty, which tests the centring; fourteen test rows
  // with many neighbours. Two names of different width alternate, so neighbouring tiles differ.
  std::string few, many;
  for (int k = 0; k < 14; ++k) {
    const std::string tile =
        fmt::format(R"(<Object type="{}" id="{}"><Class>Player</Class><Player/></Object>)", 0x300 + k,
                    k % 2 ? "Ember Wizard" : "Lightbearer");
    if (k < 3) few += tile;
    many += tile;
  }
  for (const std::string& classes : {few, many}) {
    MenuBench bench(classes);
    bench.menu.screen = Screen::ChooseClass;
    bench.menu.char_list = account(0, 1);
    for (const auto& [w, h] : {std::pair{800.0f, 600.0f}, {1280.0f, 800.0f}, {1920.0f, 1080.0f}}) {
      SCOPED_TRACE(fmt::format("{}x{}", w, h));
      bench.draw(w, h);
      const auto tiles = bench.regions(MenuAction::OpenClassPage);
      ASSERT_FALSE(tiles.empty());
      float left = w, right = 0;  // of the first row
      for (const MenuHitRegion& t : tiles) {
        // Tiles of one row share exactly the same y, so comparing floats for equality is enough to
        // keep the first row.
        if (t.y != tiles[0].y) continue;
        left = std::min(left, t.x);
        right = std::max(right, t.x + t.w);
      }
      // The middle between the outermost edges of the row has to be the middle of the window, to
      // within half a pixel.
      EXPECT_NEAR((left + right) / 2, w / 2, 0.5f);
      // Every glyph of a name lies inside one tile.
      const float a = tiles[0].w / 128;
      // Glyphs carry no mark of the text they belong to, so names are recognised by their colour.
      // Only red, green and blue are compared; the alpha is left out.
      const auto name_colour = render::colour_rgba(0xF1ECFF);
      for (const render::Instance& i : bench.renderer->instances) {
        if (!std::equal(name_colour.begin(), name_colour.begin() + 3, i.mul.begin())) continue;
        // Other texts may share the colour, so only glyphs from 110 units below a tile's top down
        // to its bottom are taken as names. The scale comes from the tile, which is 128 units
        // wide.
        const bool in_names = std::any_of(tiles.begin(), tiles.end(), [&](const MenuHitRegion& t) {
          return i.origin[1] >= t.y + 110 * a && i.origin[1] <= t.y + t.h;
        });
        if (!in_names) continue;
        // The glyph has to fit in a single tile from its left edge to its right. One that reaches
        // into the gap between two tiles is inside neither and fails.
        const bool inside = std::any_of(tiles.begin(), tiles.end(), [&](const MenuHitRegion& t) {
          return i.origin[0] >= t.x && i.origin[0] + i.axes[0] <= t.x + t.w;
        });
        EXPECT_TRUE(inside) << "a glyph at " << i.origin[0] << " of " << tiles.size() << " tiles";
      }
    }
  }
}

// A skin's name too wide for its cell is drawn smaller, whole; only one too long even at the
// smallest size loses its end, and an ellipsis says so. No glyph leaves the cell.
TEST(ClassScreens, ASkinsNameIsReadWholeOrEndsInAnEllipsis) {
  MenuBench bench(R"(<Object type="0x0310" id="Ranger"><Class>Player</Class><Player/></Object>
    <Object type="0x1402" id="Ember Wizard"><Skin/><PlayerClassType>0x0310</PlayerClassType></Object>
    <Object type="0x1403" id="The Ember Wizard of the Far Grey Marches"><Skin/>
      <PlayerClassType>0x0310</PlayerClassType></Object>)");
  bench.menu.screen = Screen::ClassPage;
  bench.menu.class_type = 0x0310;
  bench.menu.char_list = account(0, 1);
  // Owning both skins makes their cells pickable, and only pickable cells have the regions this
  // test measures against: two skins and the classic look make three.
  bench.menu.char_list->owned_skins = {0x1402, 0x1403};
  bench.draw(800, 600);
  const auto cells = bench.regions(MenuAction::PickSkin);
  ASSERT_EQ(cells.size(), 3u);
  // Keeps the drawn frame in a copy, so the text probes further down search this frame only.
  const std::vector<render::Instance> frame(bench.renderer->instances.begin(),
                                            bench.renderer->instances.end());
  // A cell is 104 units wide, so its drawn width gives the scale for the name band tested below,
  // 76 to 100 units from the top.
  const float s = cells[0].w / 104;
  for (const render::Instance& i : frame) {
    if (!std::equal(i.mul.begin(), i.mul.begin() + 3, render::colour_rgba(ui_colour::kMainText).begin()))
      continue;
    for (const MenuHitRegion& cell : cells) {
      if (i.origin[1] < cell.y + 76 * s || i.origin[1] > cell.y + 100 * s) continue;
      // Skips glyphs wholly to the left or right of this cell. One that straddles an edge is kept,
      // and so fails one of the two checks that follow.
      if (i.origin[0] + i.axes[0] < cell.x || i.origin[0] > cell.x + cell.w) continue;
      EXPECT_GE(i.origin[0], cell.x);
      EXPECT_LE(i.origin[0] + i.axes[0], cell.x + cell.w);
    }
  }
  UiCtx ui = bench.ui();
  // The size a name was shrunk to is not known here, so every whole size from 7 to 16 pixels is
  // tried. A match means the complete text was drawn.
  const auto shown_at_some_size = [&](std::string_view text) {
    for (float px = 7; px <= 16; ++px) {
      if (testing::frame_shows(ui, frame, text, px, 1, ui_colour::kMainText)) return true;
    }
    return false;
  };
  EXPECT_TRUE(shown_at_some_size("Ember Wizard"));
  EXPECT_FALSE(shown_at_some_size("The Ember Wizard of the Far Grey Marches"));
  // Together with the check above, this proves the long name was cut and marked as cut, not simply
  // left out.
  EXPECT_TRUE(shown_at_some_size("\u2026"));
}

TEST(ClassScreens, DescriptionLinesKeepBlankLinesAndLongWords) {
  // Every character is 10 wide, so a width of 80 holds 8. "A sworn" takes 70 and "shield" must
  // move to the next line. The empty line survives, the double space becomes one and the carriage
  // return is dropped.
  const auto ten_each = [](std::string_view text) { return 10.0f * static_cast<float>(text.size()); };
  EXPECT_EQ(wrap_description("A sworn shield\n\nSlow  to fall\r", 80, ten_each),
            (std::vector<std::string>{"A sworn", "shield", "", "Slow to", "fall"}));
  // The 12 letters of "enormousword" need 120. The word is wider than the line but is not broken:
  // it gets a line to itself.
  EXPECT_EQ(wrap_description("tiny enormousword end", 80, ten_each),
            (std::vector<std::string>{"tiny", "enormousword", "end"}));
}

// The memorial shows the character as it looked: its look is found where the memorial was
// opened from, the account's own characters first.
TEST(Memorial, TheLookComesFromTheListsTheCharacterIsOn) {
  // Three sources hold one character each: the account's own list, the recent deaths and the fame
  // list. Each has different values, so the look returned tells which source it came from.
  MenuState menu;
  net::CharListReply list;
  list.account_id = 7;
  net::CharEntry own;
  own.id = 3, own.texture = 0x1402, own.tex1 = 11, own.tex2 = 12;
  list.chars.push_back(own);
  menu.char_list = list;
  net::RecentDeath death;
  death.character = {
      .account_id = 9, .char_id = 3, .name = {}, .object_type = 0, .tex1 = 21, .tex2 = 22, .texture = 0x1403};
  menu.recent_deaths = std::vector{death};
  net::FameListEntry best;
  best.character = {
      .account_id = 9, .char_id = 4, .name = {}, .object_type = 0, .tex1 = 31, .tex2 = 32, .texture = 0x1404};
  menu.fame_list = std::vector{best};
  // Both the account and the character id have to match. Id 3 exists in account 7 and in account
  // 9, and a search by character id alone would return the wrong one.
  EXPECT_EQ(character_look(menu, 7, 3), (CharacterLook{0x1402, 11, 12}));
  EXPECT_EQ(character_look(menu, 9, 3), (CharacterLook{0x1403, 21, 22})) << "same id, another account";
  EXPECT_EQ(character_look(menu, 9, 4), (CharacterLook{0x1404, 31, 32}));
  EXPECT_EQ(character_look(menu, 7, 5), CharacterLook{}) << "unknown: the class's own look";
}

TEST(Memorial, AccuracyIn64Bits) {
  using Stats = std::vector<net::FameStat>;
  // 100 hits of 250 shots are 40%. Missing hits count as zero hits, but missing or zero shots give
  // a dash, since there is nothing to divide by.
  EXPECT_EQ(accuracy_text(Stats{{"Shots", 250}, {"ShotsThatDamage", 100}}), "40%");
  EXPECT_EQ(accuracy_text(Stats{{"Shots", 250}}), "0%");
  EXPECT_EQ(accuracy_text(Stats{{"Shots", 0}, {"ShotsThatDamage", 100}}), "-");
  EXPECT_EQ(accuracy_text(Stats{{"ShotsThatDamage", 100}}), "-");
  // Beyond 32 bits: 3 × 10^10 of 4 × 10^10 shots.
  EXPECT_EQ(accuracy_text(Stats{{"Shots", 40'000'000'000}, {"ShotsThatDamage", 30'000'000'000}}), "75%");
  // The first entry of a name counts.
  EXPECT_EQ(accuracy_text(Stats{{"Shots", 10}, {"Shots", 1}, {"ShotsThatDamage", 5}}), "50%");
}

TEST(Memorial, WithoutARecordTheCharacterSelectShows) {
  MenuBench bench(kClasses);
  bench.menu.screen = Screen::Memorial;
  // A confirmation left open must go together with the screen, or it would hang over the character
  // select that replaces it.
  bench.menu.pending_confirm = PendingConfirm::buy_char_slot();
  bench.draw(1000, 720);
  EXPECT_EQ(bench.menu.screen, Screen::CharSelect);
  EXPECT_FALSE(bench.menu.pending_confirm);

  bench.menu.screen = Screen::Memorial;
  // A record that is present but empty is enough to keep the screen; only an absent one sends the
  // player away.
  bench.menu.memorial = net::CharFameReply{};
  bench.draw(1000, 720);
  EXPECT_EQ(bench.menu.screen, Screen::Memorial);
  EXPECT_EQ(bench.regions(MenuAction::Back).size(), 1u);
}

// The panel ends a little below the statistics, so "Continue" follows them on a tall window; on a
// short one the panel fills the window and the button keeps to its bottom.
TEST(Memorial, TheContinueButtonFollowsTheStatistics) {
  // The number of bonuses changes how tall the statistics are, and the window height how much of
  // them fits. Only the 160 pixel window is too short for the panel to end early.
  const struct {
    float w, h;
    size_t bonuses;
    bool fills_the_window;
  } cases[] = {{1000, 720, 0, false}, {1920, 1080, 2, false}, {1920, 1080, 20, false},
               {800, 600, 20, false},  {1000, 400, 20, false}, {1000, 160, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)) + ", " + std::to_string(c.bonuses));
    MenuBench bench(kClasses);
    bench.menu.screen = Screen::Memorial;
    net::CharFameReply record;
    record.object_type = 0x0300;
    record.stats = {{"Shots", 250}, {"ShotsThatDamage", 100}, {"MonsterKills", 140}, {"MinutesActive", 75}};
    for (size_t k = 0; k < c.bonuses; ++k) record.bonuses.push_back({"Bonus " + std::to_string(k), 5});
    bench.menu.memorial = record;
    bench.draw(c.w, c.h);
    const float s = menu_scale(c.w, c.h);
    const MenuHitRegion& back = bench.region(MenuAction::Back);
    // The distance from the lowest thing drawn above the button to the button itself. It shows
    // whether the button follows the content, whatever the panel's height.
    const float gap = back.y - bench.lowest_picture_above(back.y);
    if (c.fills_the_window) {
      // When the panel fills the window, the button's place is counted from the bottom edge: 90
      // units above it, whatever the statistics hold.
      EXPECT_NEAR(back.y, c.h - 30 * s - 60 * s, 1e-3);
      EXPECT_GT(gap, 0) << "the statistics that do not fit are left out";
    } else {
      EXPECT_GE(gap, 10 * s);
      EXPECT_LE(gap, 30 * s);
    }
  }
}

TEST(Servers, LoadWordsByUsage) {
  // Crowded begins just above 0.65, which itself is still Normal, and Full begins at 1.0. NaN
  // fails every comparison and so ends up as Normal.
  EXPECT_STREQ(server_load(0.66f).word, "Crowded");
  EXPECT_EQ(server_load(0.66f).colour, 0xFC8642u);
  EXPECT_STREQ(server_load(0.65f).word, "Normal");
  EXPECT_EQ(server_load(0.65f).colour, 0x5BE3A0u);
  EXPECT_STREQ(server_load(1.0f).word, "Full");
  EXPECT_EQ(server_load(1.0f).colour, 0xFF3D5Au);
  EXPECT_STREQ(server_load(std::numeric_limits<float>::quiet_NaN()).word, "Normal");
}

TEST(Servers, RowsThatFitAndTheirIndices) {
  MenuBench bench;
  bench.menu.screen = Screen::Servers;
  bench.menu.char_list = account(0, 1);
  bench.draw(1000, 720);
  // An empty server list still leaves the way back, so the player is not stuck on the screen.
  EXPECT_TRUE(bench.regions(MenuAction::ChooseServer).empty());
  EXPECT_EQ(bench.regions(MenuAction::Back).size(), 1u);
  for (int k = 0; k < 20; ++k) bench.menu.char_list->servers.push_back(server("World " + std::to_string(k)));
  bench.draw(1000, 720);
  // (720 − 172 − 16) / 58 rows fit.
  const auto rows = bench.regions(MenuAction::ChooseServer);
  // 532 / 58 = 9.17, so 9 whole rows are shown of the 20 servers. Each region carries the server's
  // index counted from 0, so the last one is 8.
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows.back().arg_u64, 8u);
  EXPECT_NEAR(rows[1].y - rows[0].y, 58, 1e-3);
}

TEST(Legends, FooterTexts) {
  // The arguments are the first row, the rows visible and the total. The text counts from 1, and
  // 20 - 8 leaves 12 to scroll to.
  const LegendsFooter first = legends_footer(0, 8, 20);
  EXPECT_EQ(first.text, "1 to 8 of 20 \u00B7 scroll for 12 more");
  EXPECT_EQ(first.colour, 0xB3A9CCu);
  // At 12 + 8 = 20 the end is reached, so the scroll hint goes and the colour becomes the dimmer
  // one.
  const LegendsFooter last = legends_footer(12, 8, 20);
  EXPECT_EQ(last.text, "13 to 20 of 20");
  EXPECT_EQ(last.colour, 0x7A7096u);
}

TEST(Legends, ALongListShowsTwentyRowsAndClampsItsScroll) {
  MenuBench bench;
  bench.menu.screen = Screen::Legends;
  // The list is longer than the 20 rows shown, so the scrollbar must count the capped rows and not
  // the 35 entries.
  std::vector<net::FameListEntry> fame(35);
  bench.menu.fame_list = fame;
  // At scale 0.5 a 320 pixel window has room for 8 rows.
  bench.draw(800, 320);
  ASSERT_TRUE(bench.menu.legends_scrollbar);
  EXPECT_EQ(bench.menu.legends_scrollbar->rows, 20u);
  EXPECT_EQ(bench.menu.legends_scrollbar->visible, 8u);
  EXPECT_EQ(bench.regions(MenuAction::GrabLegendsScrollbar).size(), 1u);
  bench.menu.legends_scroll = 99;
  bench.draw(800, 320);
  // The last valid scroll is 20 - 8 = 12. The corrected value is written back to the menu, so
  // later scrolling starts from a real position.
  EXPECT_EQ(bench.menu.legends_scroll, 12u);
  // Fame rows have no region of their own; all fit on a tall window, without a scrollbar.
  EXPECT_TRUE(bench.regions(MenuAction::OpenLegendsMemorial).empty());
  // The scrollbar and the scroll were left by the previous draw. Once all rows fit, both have to
  // be reset, or a drag could act on a bar no longer drawn.
  bench.draw(1000, 1440);
  EXPECT_FALSE(bench.menu.legends_scrollbar);
  EXPECT_EQ(bench.menu.legends_scroll, 0u);
}

TEST(Legends, SpinnerEmptyListsAndDeathRows) {
  MenuBench bench;
  bench.menu.screen = Screen::Legends;
  bench.menu.legends_span = 3;
  // Neither list has been set, which the screen takes as loading: it notes when the spinner began
  // and still offers the four span tabs.
  bench.draw(1000, 720);
  EXPECT_TRUE(bench.menu.legends_spinner_start);  // the list is loading
  EXPECT_EQ(bench.regions(MenuAction::PickLegendsSpan).size(), 4u);
  net::RecentDeath death;
  death.character.account_id = 7;
  // A negative id shows how the region packs it: as 32 unsigned bits, so -3 arrives as 0xFFFFFFFD
  // and is not extended to 64 bits of sign.
  death.character.char_id = -3;
  bench.menu.recent_deaths = std::vector<net::RecentDeath>{death};
  bench.draw(1000, 720);
  const MenuHitRegion& row = bench.region(MenuAction::OpenLegendsMemorial);
  EXPECT_EQ(row.arg_u32, 7u);
  EXPECT_EQ(row.arg_u64, 0xFFFFFFFDu);
}

// A list that failed to load is not shown as an empty one: the panel has the error and a retry
// of the same span.
TEST(Legends, AFailedLoadShowsItsErrorAndARetry) {
  MenuBench bench;
  bench.menu.screen = Screen::Legends;
  bench.menu.legends_span = 3;
  // An empty list is present as well as the error, so the test shows that the error takes
  // precedence over the words for an empty list.
  bench.menu.recent_deaths.emplace();
  bench.menu.legends_error = "Can't reach the server. Check your internet connection and try again.";
  bench.draw(800, 600);
  const auto spans = bench.regions(MenuAction::PickLegendsSpan);
  ASSERT_EQ(spans.size(), 5u) << "four tabs and the retry";
  // The retry is an ordinary span button with the current span, 3, so pressing it asks for the
  // same list again.
  EXPECT_EQ(spans.back().arg_u64, 3u);
  const float s = menu_scale(800, 600);
  EXPECT_GT(spans.back().y, 116 * s) << "inside the panel, under the tabs";
  // The panel starts 116 units from the top and is 208 units shorter than the window; this is its
  // lower edge.
  EXPECT_LT(spans.back().y + spans.back().h, 600 - 208 * s + 116 * s);

  bench.menu.legends_error.reset();  // the empty list that did load
  bench.draw(800, 600);
  EXPECT_EQ(bench.regions(MenuAction::PickLegendsSpan).size(), 4u);
}

TEST(Legends, AgeAndDayTexts) {
  // Each unit is rounded down: 3599 seconds are 59 minutes and 3600 are an hour. Below a minute,
  // negative ages included, it is "just now". One full day reads "yesterday", two are counted.
  const std::pair<int64_t, const char*> ages[] = {
      {-5, "just now"},  {59, "just now"},     {60, "1 min ago"},     {3599, "59 min ago"},
      {3600, "1 h ago"}, {86400, "yesterday"}, {172800, "2 days ago"}};
  for (const auto& [age, text] : ages) EXPECT_EQ(death_age_text(age), text) << age;
  // The first argument is the present, the second the day in question. A time later than the
  // present counts as today.
  EXPECT_EQ(graveyard_day_text(1000, 5000), "today");
  EXPECT_EQ(graveyard_day_text(86400 * 3, 86400), "2 days ago");
  EXPECT_EQ(graveyard_day_text(86400, 0), "yesterday");
  // The difference of these two does not fit in 64 bits. It has to stop at the largest value
  // instead of wrapping to a negative one, which would read as today.
  EXPECT_EQ(graveyard_day_text(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()),
            std::to_string(std::numeric_limits<int64_t>::max() / 86400) + " days ago");
}

TEST(Legends, ShortenedDescriptions) {
  // Measures by code point, not by byte: the ellipsis takes three bytes in UTF-8 but must count as
  // one character of 10.
  const std::function<float(std::string_view)> ten_each = [](std::string_view text) {
    return 10.0f * static_cast<float>(base::code_point_count(text));
  };
  EXPECT_EQ(shorten_to_fit("short", 50, ten_each), "short");
  // 80 has room for 8 characters: "Knight", the space and the ellipsis. At a width of 10 not even
  // that fits, yet four letters are kept, so the result may be wider than asked.
  EXPECT_EQ(shorten_to_fit("Knight killed by a rat", 80, ten_each), "Knight \u2026");
  EXPECT_EQ(shorten_to_fit("Knight killed by a rat", 10, ten_each), "Knig\u2026");
}

TEST(Graveyard, FameLinksBecomeRows) {
  MenuBench bench;
  bench.menu.screen = Screen::Graveyard;
  bench.menu.char_list = account(0, 1);
  // Only a link of the form "fame:" with a number stands for a death; its number becomes the
  // character id in the row. The ordinary web link gives no row.
  bench.menu.char_list->news = {{"", "News", "", "https://example.com", 0}, {"", "Knight", "", "fame:42", 0}};
  bench.draw(1000, 720);
  const auto rows = bench.regions(MenuAction::OpenOwnMemorial);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].arg_u32, 42u);
}

TEST(AccountScreen, ThreeMaskedFieldsAndTwoButtons) {
  MenuBench bench;
  bench.menu.screen = Screen::Account;
  bench.draw(1000, 720);
  const float s = menu_scale(1000, 720);
  // The panel is 420 units tall and centred, so every position below is counted from its top.
  const float py = (720 - 420 * s) / 2;
  // The three fields, numbered 1, 4 and 5, follow each other at 72 units: 90, 162 and 234. Each
  // input box starts 20 units further down.
  EXPECT_NEAR(bench.field_region(1).y, py + 90 * s + 20 * s, 1e-3);
  EXPECT_NEAR(bench.field_region(4).y, py + 162 * s + 20 * s, 1e-3);
  EXPECT_NEAR(bench.field_region(5).y, py + 234 * s + 20 * s, 1e-3);
  const MenuHitRegion& back = bench.region(MenuAction::Back);
  const MenuHitRegion& change = bench.region(MenuAction::SubmitChangePassword);
  // The buttons continue the same rhythm, 234 + 72 = 306, and start 4 units lower.
  EXPECT_NEAR(back.y, py + 306 * s + 4 * s, 1e-3);
  EXPECT_NEAR(change.x, back.x + back.w + 10 * s, 1e-3);
}

}  // namespace
}  // namespace qlm::app
