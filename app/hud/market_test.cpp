/*
 * Checks the market window's rules on small made-up item definitions, without a real window or
 * graphics device. Most tests fill a MarketWindow through reset_and_open, then change its public
 * fields or feed it keys and compare the fields afterwards. The drawing tests go through NullUi,
 * whose renderer records sprites in a list, so a test can count them, measure their edges or look
 * for a line of text in a frame. The hit regions come from drawing, so a frame has to be drawn
 * before a test can look up where a slot lies.
 */
#include "hud/market.hpp"

#include <algorithm>
#include <numeric>

#include "gfx/drawn_text_probe.hpp"
#include "hud/hud_fixture.hpp"
#include "hud/market_draw.hpp"
#include "hud/stat_types.hpp"
#include "keys/fake_clipboard.hpp"

namespace qlm::app {
namespace {

using testing::item_xml;

// The cases run from the rules that win to the ones that come after them. The soulbound item also
// has tier 12, which would be high enough by itself, so its reason shows that binding is looked at
// before the tier.
TEST(MarketExclusion, FollowsTheRulesInOrder) {
  struct Case {
    int type;
    const char* children;
    const char* reason;  // none: tradable
  };
  // Slot types 1 and 3 share this limit, as the cases with tier 7 and 7.9 show.
  const char* const kTierEight = "only tier 8 and up of its kind is traded";
  // The limits are tried at their edges: tier 8 passes for slot type 24 but fails for slot type 7,
  // which needs 9, and tier 4 passes for slot type 25 while tier 3 fails for 9. Slot type 26
  // passes even at tier 0.
  const Case cases[] = {
      {0xA22, "<Tier>12</Tier>", "it is never traded on the market"},
      {0x100, "<Soulbound/><Tier>12</Tier>", "it is soulbound to its owner"},
      {0x101, "<SlotType>10</SlotType>", "of the consumables, only potions are traded"},
      {0x102, "<SlotType>10</SlotType><Potion/><Tier>0</Tier>", nullptr},
      {0x103, "<SlotType>1</SlotType>", nullptr},  // untiered
      {0x104, "<SlotType>1</SlotType><Tier>7</Tier>", kTierEight},
      {0x105, "<SlotType>24</SlotType><Tier>8</Tier>", nullptr},
      {0x106, "<SlotType>7</SlotType><Tier>8</Tier>", "only tier 9 and up of its kind is traded"},
      {0x107, "<SlotType>14</SlotType><Tier>9</Tier>", nullptr},
      {0x108, "<SlotType>9</SlotType><Tier>3</Tier>", "only tier 4 and up of its kind is traded"},
      {0x109, "<SlotType>25</SlotType><Tier>4</Tier>", nullptr},
      {0x10A, "<SlotType>26</SlotType><Tier>0</Tier>", nullptr},
      {0x10B, "<SlotType>x</SlotType><Tier>0</Tier>", nullptr},         // slot type 0
      {0x10C, "<SlotType>3.9</SlotType><Tier>7.9</Tier>", kTierEight},  // both truncated
  };
  // Each case gets definitions that hold its own item alone, so no case can lean on another one's
  // entry.
  for (const Case& c : cases) {
    const auto defs = testing::objects_from(item_xml(c.type, c.children));
    const std::optional<std::string> reason = market_exclusion_reason(defs, uint16_t(c.type));
    // The null reason has to become an empty optional first, because building a string from a null
    // pointer is undefined.
    EXPECT_EQ(reason, c.reason ? std::optional<std::string>(c.reason) : std::nullopt) << c.children;
    // The yes-or-no check must agree with the reason, or an item could be refused without an
    // explanation.
    EXPECT_EQ(is_market_excluded(defs, uint16_t(c.type)), c.reason != nullptr) << c.children;
  }
  EXPECT_EQ(market_exclusion_reason(testing::objects_from(""), 0x100), "it is unknown to the market");
  // This object has neither an Item mark nor a slot type and is still not excluded: leaving out
  // what is no item is up to the search, as Banner in the catalogue shows.
  EXPECT_FALSE(is_market_excluded(testing::objects_from(R"(<Object type="5" id="Bare"/>)"), 5));  // no children
}

// Declared out of order, so that the sorting shows. Two objects share the name Ember Ring and
// differ by type, one has it in small letters, one is soulbound, one lacks the Item mark, and the
// last is found by its DisplayId instead of its id. Five of the seven are therefore listed.
data::Definitions catalogue() {
  return testing::objects_from(R"(
    <Object type="0x30" id="ember ring"><Item/><SlotType>9</SlotType></Object>
    <Object type="0x20" id="Ember Ring"><Item/><SlotType>9</SlotType></Object>
    <Object type="0x21" id="Ember Ring"><Item/><SlotType>9</SlotType></Object>
    <Object type="0x22" id="Ash Bow"><Item/><SlotType>3</SlotType></Object>
    <Object type="0x23" id="Bound Blade"><Item/><Soulbound/></Object>
    <Object type="0x24" id="Banner"><SlotType>9</SlotType></Object>
    <Object type="0x25" id="x"><Item/><DisplayId>Quiver of EMBERS</DisplayId></Object>)");
}

// Opening must drop a leftover message and list the whole tradable catalogue. Names compare by
// character code, so "ember ring" comes after "Quiver of EMBERS", and equal names fall back to the
// type: 0x20 before 0x21.
TEST(MarketSearch, ListsTradableItemsByNameThenType) {
  const auto defs = catalogue();
  MarketWindow market;
  market.message = "kept";
  market.scroll_row = 4;
  market.reset_and_open(defs);
  EXPECT_TRUE(market.open);
  EXPECT_EQ(market.message, std::nullopt);
  EXPECT_EQ(market.results, (std::vector<uint16_t>{0x22, 0x20, 0x21, 0x25, 0x30}));  // capitals first

  // The blanks around the word are ignored and so is its case, which leaves the four names that
  // contain "ember".
  market.search_text.text = "  EMBER ";
  market.scroll_row = 3;
  market.selected_item = 0x22;
  market.search(defs);
  EXPECT_EQ(market.results, (std::vector<uint16_t>{0x20, 0x21, 0x25, 0x30}));
  EXPECT_EQ(market.scroll_row, 0u);
  // The picked item survives a search that no longer lists it: 0x22 is Ash Bow, which does not
  // match.
  EXPECT_EQ(market.selected_item, 0x22);
  // A text of blanks counts as no filter, so the five items are back.
  market.search_text.text = "   ";
  market.search(defs);
  EXPECT_EQ(market.results.size(), 5u);
}

// Runs one window through both text boxes in turn. The expectations build on each other: the
// result lists checked later are those left by the last search that really ran.
TEST(MarketKeys, LimitTheBoxesAndSearchOnlyOnEnter) {
  const auto defs = catalogue();
  Clipboard no_clipboard;
  MarketWindow market;
  market.reset_and_open(defs);
  // Forty presses against a limit of 32. The letter takes two bytes in UTF-8, so a limit counted
  // in bytes would stop at 16 letters.
  for (int k = 0; k < 40; ++k) market.handle_key(key::KeyA, "é", false, false, no_clipboard, defs);
  EXPECT_EQ(market.search_text.text.size(), 64u);  // 32 characters of two bytes
  // One Backspace removes a whole character, here both of its bytes; half a character would leave
  // broken UTF-8.
  market.handle_key(key::Backspace, std::nullopt, false, false, no_clipboard, defs);
  EXPECT_EQ(market.search_text.text.size(), 62u);
  market.search_text.text = "ash";
  // The text is the bell character and U+0085, a control character that takes two bytes in UTF-8,
  // so a check of single low bytes would miss it.
  market.handle_key(key::KeyB, "\x07\xC2\x85", false, false, no_clipboard,
                    defs);  // control characters are dropped
  EXPECT_EQ(market.search_text.text, "ash");
  EXPECT_EQ(market.results.size(), 5u);  // typing does not search
  // Enter arrives with a carriage return as its text, which must start the search without ending
  // up in the box.
  market.handle_key(key::Enter, "\r", false, false, no_clipboard, defs);
  EXPECT_EQ(market.results, std::vector<uint16_t>{0x22});

  market.price_focused = true;
  market.handle_key(key::Backspace, std::nullopt, false, false, no_clipboard, defs);  // empty: nothing
  // The letter is dropped and the digits after it still count: 12 and 345678 make eight digits, of
  // which the first seven fit.
  market.handle_key(key::Digit1, "12a345678", false, false, no_clipboard, defs);
  EXPECT_EQ(market.price_text.text, "1234567");
  // With "ember" waiting in the search box, a search started by mistake would change the results
  // from the single Ash Bow.
  market.search_text.text = "ember";
  market.handle_key(key::NumpadEnter, "\r", false, false, no_clipboard, defs);
  EXPECT_EQ(market.price_text.text, "1234567");
  EXPECT_EQ(market.results, std::vector<uint16_t>{0x22});  // no search from the price box

  // Escape closes the window and keeps its contents; it is the next reset_and_open that empties
  // the price and takes the focus off it.
  market.handle_key(key::Escape, std::nullopt, false, false, no_clipboard, defs);
  EXPECT_FALSE(market.open);
  EXPECT_EQ(market.price_text.text, "1234567");
  EXPECT_EQ(market.results, std::vector<uint16_t>{0x22});
  market.reset_and_open(defs);
  EXPECT_TRUE(market.price_text.text.empty());
  EXPECT_FALSE(market.price_focused);
}

// Thirty offers with few distinct keys give many ties in each order. The ids rise in the order
// received, so within a tie they must still rise after sorting.
TEST(MarketSort, IsStable) {
  std::vector<MarketOffer> offers;
  for (int32_t i = 0; i < 30; ++i) {
    MarketOffer offer;
    offer.offer_id = i;
    // Prices repeat as 0, 3, 2, 1, so equal ones never stand side by side at the start.
    offer.price = (i * 7) % 4;
    offer.added = i % 3;
    offer.end_time = 100 - i % 2;
    offers.push_back(offer);
  }
  const auto ids = [&] {
    std::vector<int32_t> out;
    for (const MarketOffer& o : offers) out.push_back(o.offer_id);
    return out;
  };
  std::vector<int32_t> received(30);
  std::iota(received.begin(), received.end(), 0);
  // The key must be one that rises in the wanted order, which is why the descending sorts pass a
  // negated value.
  const auto check = [&](MarketSort sort, auto key) {
    sort_market_offers(sort, offers);
    // Sorted back, the ids must be 0 to 29 again, which catches an offer that was lost or doubled.
    std::vector<int32_t> kept = ids();
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, received) << "every offer once";
    for (size_t k = 1; k < offers.size(); ++k) {
      const auto a = key(offers[k - 1]), b = key(offers[k]);
      EXPECT_LE(a, b);
      if (a == b) {
        EXPECT_LT(offers[k - 1].offer_id, offers[k].offer_id);  // received order kept
      }
    }
  };
  check(MarketSort::LowestPrice, [](const MarketOffer& o) { return o.price; });
  // Back to the received order first: a stable sort keeps the order it is given, so ties would
  // otherwise follow the previous sort and fail the id check.
  std::sort(offers.begin(), offers.end(), [](auto& a, auto& b) { return a.offer_id < b.offer_id; });
  check(MarketSort::HighestPrice, [](const MarketOffer& o) { return -o.price; });
  std::sort(offers.begin(), offers.end(), [](auto& a, auto& b) { return a.offer_id < b.offer_id; });
  check(MarketSort::JustAdded, [](const MarketOffer& o) { return -o.added; });
  std::sort(offers.begin(), offers.end(), [](auto& a, auto& b) { return a.offer_id < b.offer_id; });
  check(MarketSort::EndingSoon, [](const MarketOffer& o) { return o.end_time; });
}

// Draws the text box alone at scale 1 and counts its sprites. The frame does not count, since it
// is drawn as triangles, so the number is that of the glyphs plus the caret.
class InputBox : public ::testing::Test {
 protected:
  // Must stay above ui, which is built from it; members are initialised in the order they are
  // declared.
  testing::NullUi null_ui;
  UiCtx ui = null_ui.ui();
  size_t sprites_for(std::string_view text, bool focused, uint32_t clock) {
    null_ui.renderer->begin_frame();
    draw_input_box(ui, UiRect{10, 10, 200, 36}, TextEdit(std::string(text)), "Search", focused, 1, clock);
    return null_ui.renderer->instances.size();
  }
};

// Puts the caret at the end, the start and the middle of a text of 32 wide letters, since each
// place asks for a different scroll offset.
TEST_F(InputBox, ALongTextScrollsWithinTheBoxAndKeepsTheCaretInView) {
  const UiRect box{10, 10, 200, 36};
  TextEdit edit(std::string(32, 'W'));
  for (size_t caret : {size_t{32}, size_t{0}, size_t{16}}) {
    edit.caret = caret;
    null_ui.renderer->begin_frame();
    draw_input_box(ui, box, edit, "Search", true, 1, 0);
    float right = 0;  // of the glyphs and the caret (the frame is drawn as triangles)
    // A sprite's right edge is its origin plus the horizontal part of its first axis.
    for (const render::Instance& i : null_ui.renderer->instances)
      right = std::max(right, i.origin[0] + i.axes[0]);
    EXPECT_LE(right, box.x + box.w) << "caret at " << caret;
    EXPECT_GT(right, box.x + box.w / 2) << "the box is not left empty";
  }
}

// The caret shows during the first half of each second of the clock and hides during the second
// half, hence the checks at 499, 500, 999 and 1000.
TEST_F(InputBox, BlinksTheCaretOfAFocusedBox) {
  const size_t text_only = sprites_for("ab", false, 0);
  EXPECT_EQ(sprites_for("ab", true, 0), text_only + 1);
  EXPECT_EQ(sprites_for("ab", true, 499), text_only + 1);
  EXPECT_EQ(sprites_for("ab", true, 500), text_only);
  EXPECT_EQ(sprites_for("ab", true, 999), text_only);
  EXPECT_EQ(sprites_for("ab", true, 1000), text_only + 1);
  // At 600 the caret is in its hidden half, so a single sprite here could come only from the
  // placeholder.
  EXPECT_EQ(sprites_for("", true, 600), 0u);  // no placeholder while focused
  EXPECT_GT(sprites_for("", false, 0), 0u);   // the placeholder
}

// The Sell tab dims what may not be listed; the item under the pointer says why in the status
// line, before an older message, which comes back once the pointer is on a sellable item.
TEST(MarketSellTab, ADimmedItemSaysWhyItCannotBeSold) {
  testing::NullUi null_ui;
  // The first item is tier 1 where tier 8 is needed; the second has no tier and may be sold.
  null_ui.definitions = testing::objects_from(item_xml(0x1000, "<SlotType>1</SlotType><Tier>1</Tier>") +
                                              item_xml(0x1061, "<SlotType>9</SlotType>"));
  const world::WorldObject player =
      testing::object_at(1, 0x300, 0, 0,
                         {{uint8_t(stat::slot_stat(4)), world::StatValue{0x1000}},
                          {uint8_t(stat::slot_stat(5)), world::StatValue{0x1061}}});
  MarketWindow market;
  market.reset_and_open(null_ui.definitions);
  market.tab = MarketTab::Selling;
  market.message = "Pick at least one item to sell.";
  market.message_is_error = true;
  const FrameLayout layout{1280, 720, 720.0f / 700, 1074};  // as the frame lays out a 1280 × 720 window
  const float a = market_window_scale(layout);
  // Returns a copy of the sprites, because the next begin_frame empties the renderer's list.
  const auto draw_at = [&](double x, double y) {
    null_ui.renderer->begin_frame();
    UiCtx ui = null_ui.ui();
    draw_market_window(ui, market, {.layout = layout, .player = &player, .pointer_x = x, .pointer_y = y});
    return std::vector<render::Instance>(null_ui.renderer->instances.begin(),
                                         null_ui.renderer->instances.end());
  };
  // The pointer is outside the window; this frame is drawn for the hit regions it leaves behind.
  draw_at(-1, -1);
  const auto sellable =
      std::find_if(market.regions.begin(), market.regions.end(),
                   [](const MarketHitRegion& r) { return r.click.kind == MarketClickKind::ToggleSellSlot; });
  ASSERT_NE(sellable, market.regions.end());
  EXPECT_EQ(sellable->click.argument, 5) << "only the sellable slot is clickable";

  // Has to match the size at which the status line is drawn, or the text would not be found in the
  // frame.
  const float px = std::max(std::round(13 * a), 9.0f);
  const std::string reason = "Item 4096 can't be sold: only tier 8 and up of its kind is traded.";
  UiCtx ui = null_ui.ui();
  // Slot 4 has no region of its own, so its place is worked out from slot 5: one column of 64
  // units to the left, then 28 units into the cell. 4096 in the reason is 0x1000 in decimal.
  std::vector<render::Instance> frame = draw_at(sellable->x - 64 * a + 28 * a, sellable->y + 28 * a);
  EXPECT_TRUE(testing::frame_shows(ui, frame, reason, px, 1, 0xB3A9CC));
  EXPECT_FALSE(testing::frame_shows(ui, frame, "Pick at least one item to sell.", px, 1, 0xFF3D5A));
  frame = draw_at(sellable->x + 28 * a, sellable->y + 28 * a);
  EXPECT_FALSE(testing::frame_shows(ui, frame, reason, px, 1, 0xB3A9CC));
  EXPECT_TRUE(testing::frame_shows(ui, frame, "Pick at least one item to sell.", px, 1, 0xFF3D5A));
}

// Pasting and typing follow different rules: typed characters that do not fit the price box are
// dropped one by one, while a pasted text with such characters in it is refused as a whole.
TEST(MarketKeys, TheBoxesTakeTheEditorsClipboardKeysWithTheirOwnCharacters) {
  const auto defs = catalogue();
  testing::FakeClipboard fake;
  Clipboard clipboard = fake.ops();
  MarketWindow market;
  market.reset_and_open(defs);
  const auto key = [&](KeyIndex k, std::optional<std::string_view> text, bool ctrl = false) {
    market.handle_key(k, text, ctrl, false, clipboard, defs);
  };
  // The tab turns into a blank, so the pasted words stay apart.
  fake.content = u"Ember\tStaff";
  key(key::KeyV, std::nullopt, true);
  EXPECT_EQ(market.search_text.text, "Ember Staff");
  key(key::KeyA, std::nullopt, true);
  key(key::KeyA, "a");
  EXPECT_EQ(market.search_text.text, "a") << "typing replaces the whole selected text";
  fake.content = std::u16string(40, u'x');
  key(key::KeyV, std::nullopt, true);
  // The box already holds "a", so 31 of the 40 pasted letters fit, and the message tells that the
  // rest is gone.
  EXPECT_EQ(market.search_text.text.size(), 32u);
  EXPECT_EQ(market.message, "A search has at most 32 characters: the rest was cut.");
  EXPECT_TRUE(market.message_is_error);

  market.price_focused = true;
  market.message.reset();
  // Keeping the digits alone would turn "12ab34" into the price 1234, which nobody copied.
  for (const char16_t* garbled : {u"1,250 fame", u"12ab34"}) {
    fake.content = garbled;
    key(key::KeyV, std::nullopt, true);
    EXPECT_EQ(market.price_text.text, "") << "the digits of a pasted text are no price";
    EXPECT_EQ(market.message, "A price is a whole number: digits only.");
  }
  fake.content = u" 1250\n";
  key(key::KeyV, std::nullopt, true);
  EXPECT_EQ(market.price_text.text, "1250") << "a copied number with its line break";
  // Four digits are there already, so three of the nine fit: 1250 and 123.
  fake.content = u"123456789";
  key(key::KeyV, std::nullopt, true);
  EXPECT_EQ(market.price_text.text, "1250123");
  EXPECT_EQ(market.message, "A price has at most 7 digits: the rest was cut.");
  key(key::Backspace, std::nullopt);
  key(key::Backspace, std::nullopt);
  key(key::Backspace, std::nullopt);
  // The selection cannot be seen in the text, so the Backspace after the refused letter proves it:
  // the whole price goes, not just the last digit.
  key(key::KeyA, std::nullopt, true);
  key(key::KeyX, "x");
  EXPECT_EQ(market.price_text.text, "1250") << "a refused character leaves the selection alone";
  key(key::Backspace, std::nullopt);
  EXPECT_EQ(market.price_text.text, "");
}

}  // namespace
}  // namespace qlm::app
