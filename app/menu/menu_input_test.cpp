/*
 * Checks the menu's key, click, action and thumb-drag handling by driving the public functions on
 * a bare MenuState with a fake clipboard. Tests build a Menu, set the state they need, send input
 * through its helpers and then look at the state and the collected commands. Commands are compared
 * but not executed, so they pile up across the steps of a test unless it clears them. Key tests go
 * through apply_menu_key, click tests through hit regions, and action tests call apply_menu_action
 * directly, which skips hit testing and the click flag.
 */
#include "menu/menu_input.hpp"

#include <gtest/gtest.h>

#include "keys/fake_clipboard.hpp"

namespace qlm::app {
namespace {

using Kind = MenuCommand::Kind;

struct Menu {
  MenuState state;
  testing::FakeClipboard board;
  // Has to be declared after board, because members are initialized in declaration order and this
  // one is made from it.
  Clipboard clipboard = board.ops();
  std::vector<MenuCommand> commands;

  void key(KeyIndex key, std::optional<std::string_view> text = std::nullopt, bool ctrl = false, bool shift = false) {
    apply_menu_key(state, key, text, ctrl, shift, clipboard, commands);
  }
  void type(std::string_view text) {
    // The same key goes out for each character, so what arrives in a field comes from the text
    // argument. Text is split by byte, so this suits ASCII input.
    for (char c : text) key(key::KeyA, std::string_view(&c, 1));
  }
  // A region added later lies on top of the earlier ones, so the order of calls matters where
  // rectangles overlap.
  void region(MenuAction action, float x, float y, float w, float h, uint64_t arg_u64 = 0) {
    MenuHitRegion r;
    r.action = action;
    r.arg_u64 = arg_u64;
    r.x = x, r.y = y, r.w = w, r.h = h;
    state.hit_regions.push_back(r);
  }
  void press(double x, double y) { apply_menu_press(state, x, y, commands); }
  // Passes a region with no rectangle and a press at (0, 0), so it suits actions that do not
  // depend on the pointer position.
  void act(MenuAction action, uint16_t a16 = 0, uint32_t a32 = 0, uint64_t a64 = 0) {
    MenuHitRegion r;
    r.action = action, r.arg_u16 = a16, r.arg_u32 = a32, r.arg_u64 = a64;
    apply_menu_action(state, r, 0, 0, commands);
  }
  std::vector<Kind> kinds() const {
    std::vector<Kind> out;
    for (const MenuCommand& c : commands) out.push_back(c.kind);
    return out;
  }
};

// The servers are default-constructed; wrapping and clamping depend on their number alone.
net::CharListReply list_with_servers(size_t n) {
  net::CharListReply list;
  list.servers.resize(n);
  return list;
}

TEST(MenuKeys, APendingConfirmationTakesEveryKey) {
  Menu m;
  m.state.screen = Screen::SignIn;
  m.state.focused_field = 0;
  m.state.pending_confirm = PendingConfirm::delete_char(7);
  // The email field is focused and belongs to this screen, so without the question these keys
  // would type, move the focus and delete.
  m.type("abc");
  m.key(key::Tab);
  m.key(key::Backspace);
  EXPECT_EQ(m.state.fields[0].text, "");
  EXPECT_EQ(m.state.focused_field, 0u);
  EXPECT_TRUE(m.state.pending_confirm);

  m.key(key::Escape);  // closes the dialog only
  EXPECT_FALSE(m.state.pending_confirm);
  EXPECT_EQ(m.state.screen, Screen::SignIn);
  EXPECT_TRUE(m.commands.empty());

  // Enter and the keypad's Enter confirm, as the Confirm button does.
  m.state.pending_confirm = PendingConfirm::delete_char(7);
  m.key(key::NumpadEnter);
  m.state.pending_confirm = PendingConfirm::buy_skin(0x0C01);
  m.key(key::Enter);
  // An ASSERT, so that a wrong count stops the test before the indexing below reads past the end.
  ASSERT_EQ(m.commands.size(), 2u);
  EXPECT_EQ(m.commands[0], (MenuCommand{.kind = Kind::DeleteChar, .char_id = 7}));
  EXPECT_EQ(m.commands[1], (MenuCommand{.kind = Kind::BuySkin, .skin_type = 0x0C01}));
  EXPECT_EQ(m.state.screen, Screen::SignIn);  // Enter on SignIn did not also sign in
}

TEST(MenuKeys, EscapeAndEnterByScreen) {
  struct Case {
    Screen screen;
    Screen after_escape;
    // An empty value means that Enter queues no command on that screen.
    std::optional<Kind> enter;
  };
  const Case cases[] = {
      {Screen::MainMenu, Screen::MainMenu, std::nullopt},
      {Screen::SignIn, Screen::MainMenu, Kind::LogIn},
      {Screen::Register, Screen::MainMenu, Kind::Register},
      {Screen::Busy, Screen::Busy, std::nullopt},
      {Screen::CharSelect, Screen::MainMenu, std::nullopt},
      {Screen::ChooseClass, Screen::CharSelect, std::nullopt},
      {Screen::ClassPage, Screen::ChooseClass, std::nullopt},
      {Screen::Legends, Screen::CharSelect, std::nullopt},
      {Screen::Graveyard, Screen::CharSelect, std::nullopt},
      {Screen::Account, Screen::CharSelect, Kind::ChangePassword},
      {Screen::Memorial, Screen::CharSelect, std::nullopt},
      {Screen::Servers, Screen::CharSelect, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.screen));
    Menu m;
    m.state.screen = c.screen;
    m.state.notice = "old news";
    m.key(key::Escape);
    EXPECT_EQ(m.state.screen, c.after_escape);
    // The main menu and Busy ignore Escape, so the old notice has to survive there.
    const bool clears = c.after_escape != c.screen;  // a notice leaves with its screen
    EXPECT_EQ(m.state.notice.has_value(), !clears);

    // Escape may have moved the menu, so the screen is set again before Enter. No commands are
    // cleared in between, so the counts below also show that Escape queued none.
    m.state.screen = c.screen;
    m.key(key::Enter);
    if (c.enter) {
      ASSERT_EQ(m.commands.size(), 1u);
      EXPECT_EQ(m.commands[0].kind, *c.enter);
    } else {
      EXPECT_TRUE(m.commands.empty());
    }
  }
}

TEST(MenuKeys, EscapeAndEnterOnAMemorialGoWhereItWasOpenedFrom) {
  Menu m;
  m.state.screen = Screen::Memorial;
  m.state.memorial_from_legends = true;
  m.key(key::Escape);
  EXPECT_EQ(m.state.screen, Screen::Legends);
  // The legends flag is still set from above, so both flags are on for the next key.
  m.state.screen = Screen::Memorial;
  m.state.memorial_from_graveyard = true;  // the graveyard wins over the legends
  m.key(key::Enter);
  EXPECT_EQ(m.state.screen, Screen::Graveyard);
}

TEST(MenuKeys, TabOrders) {
  Menu m;
  m.state.screen = Screen::Register;  // name, email, password, confirm
  m.state.focused_field = 0;
  // Register's order is 2, 0, 1, 3, so email is at index 1 and going back gives (1 + 3) % 4 = 0,
  // which is field 2.
  m.key(key::Tab, std::nullopt, false, true);
  EXPECT_EQ(m.state.focused_field, 2u);  // Shift+Tab from the email field: the name field
  m.state.focused_field = 3;
  // Field 3 is at index 3, and (3 + 1) % 4 = 0 leads to the name field.
  m.key(key::Tab);
  EXPECT_EQ(m.state.focused_field, 2u);  // wraps
  m.state.focused_field = 5;             // not on this screen: counts as the first entry
  m.key(key::Tab);
  EXPECT_EQ(m.state.focused_field, 0u);

  m.state.screen = Screen::Account;
  m.state.focused_field = 1;
  // Account's order is 1, 4, 5: from index 0, (0 + 2) % 3 = 2 gives field 5.
  m.key(key::Tab, std::nullopt, false, true);
  EXPECT_EQ(m.state.focused_field, 5u);

  m.state.screen = Screen::MainMenu;
  m.key(key::Tab);
  EXPECT_EQ(m.state.focused_field, 5u);  // no field list: nothing
}

TEST(MenuKeys, TypingReachesOnlyAFieldOfTheScreen) {
  Menu m;
  m.state.screen = Screen::SignIn;
  m.state.focused_field = 1;
  m.type("pw");
  EXPECT_EQ(m.state.fields[1].text, "pw");
  m.state.focused_field = 2;  // the name field is not on the sign-in screen
  m.type("x");
  EXPECT_EQ(m.state.fields[2].text, "");
  // This screen has no field list at all, so even a focus on field 0 takes no text.
  m.state.screen = Screen::MainMenu;
  m.state.focused_field = 0;
  m.type("x");
  EXPECT_EQ(m.state.fields[0].text, "");
}

TEST(MenuKeys, PasswordsAreNeverCopiedOrCut) {
  Menu m;
  m.state.screen = Screen::SignIn;
  m.state.set_field(1, "secret");
  m.state.fields[1].anchor = 0;  // all selected
  m.state.focused_field = 1;
  // The two copy and two cut combinations. The selection made above matters: without one there
  // would be nothing to copy or cut, and the checks would prove little.
  m.key(key::KeyC, std::nullopt, true);
  m.key(key::KeyX, std::nullopt, true);
  m.key(key::Insert, std::nullopt, true);
  m.key(key::Delete, std::nullopt, false, true);
  EXPECT_EQ(m.board.writes, 0);
  // A refused cut must leave the text alone as well as the clipboard.
  EXPECT_EQ(m.state.fields[1].text, "secret");

  // Paste still reaches the password field.
  m.board.content = u"more";
  // Paste is not among the refused keys. The result is the pasted word alone, which shows that the
  // selection outlived the refused copies and cuts.
  m.key(key::KeyV, std::nullopt, true);
  EXPECT_EQ(m.state.fields[1].text, "more");

  // The email field copies.
  m.state.set_field(0, "ada@example.com");
  m.state.fields[0].anchor = 0;
  m.state.focused_field = 0;
  m.key(key::KeyC, std::nullopt, true);
  // The count was 0 after the password attempts, so this single write comes from the email field.
  EXPECT_EQ(m.board.writes, 1);
  EXPECT_EQ(m.board.content, u"ada@example.com");
}

TEST(MenuClicks, TheLastPushedRegionTakesTheClick) {
  Menu m;
  m.region(MenuAction::QuitGame, 0, 0, 100, 100);
  m.region(MenuAction::ShowOptions, 50, 50, 100, 100);
  // The point lies in both rectangles, which cover 0 to 100 and 50 to 150, so the push order
  // decides.
  m.press(60, 60);
  EXPECT_EQ(m.kinds(), std::vector<Kind>{Kind::OpenOptions});
  EXPECT_TRUE(m.state.clicked);
  m.press(10, 10);
  EXPECT_EQ(m.kinds(), (std::vector<Kind>{Kind::OpenOptions, Kind::Quit}));
  // Right and bottom edges are outside; nothing hit, nothing happens.
  m.commands.clear();
  m.state.clicked = false;
  // The second region ends at 50 + 100 = 150, so x is just outside while y 120 is well within. The
  // next press is left of the first region.
  m.press(150, 120);
  m.press(-1, 10);
  EXPECT_TRUE(m.commands.empty());
  EXPECT_FALSE(m.state.clicked);
}

TEST(MenuClicks, AFieldClickMakesNoSoundAndPlacesTheCaret) {
  Menu m;
  m.state.set_field(0, "abcdef");
  m.state.fields[0].anchor = 1;
  m.region(MenuAction::FocusField, 0, 0, 200, 40, 0);
  // The field showed characters 2 onward.
  m.state.field_layouts.push_back({0, 2, {10, 20, 30, 40}});
  m.state.focused_field = 1;
  // Of the slots 10, 20, 30 and 40 the nearest to 24 is slot 1; with 2 characters scrolled off,
  // the caret becomes 2 + 1 = 3.
  m.press(24, 5);
  EXPECT_EQ(m.state.focused_field, 0u);
  EXPECT_EQ(m.state.fields[0].caret, 3u);
  EXPECT_FALSE(m.state.fields[0].anchor);
  EXPECT_FALSE(m.state.clicked);

  // A field that showed its placeholder has no caret map: only the focus moves.
  m.region(MenuAction::FocusField, 0, 50, 200, 40, 2);
  // Given a known value so that the check after the press can tell that the caret was left alone.
  m.state.fields[2].caret = 0;
  m.press(100, 60);
  EXPECT_EQ(m.state.focused_field, 2u);
  EXPECT_EQ(m.state.fields[2].caret, 0u);
}

TEST(MenuClicks, TheNearestCaretSlotWinsAndTheLeftOneOnATie) {
  const std::vector<float> slots{10, 20, 30};
  EXPECT_EQ(nearest_caret_slot(slots, -50), 0u);
  EXPECT_EQ(nearest_caret_slot(slots, 14.9f), 0u);
  EXPECT_EQ(nearest_caret_slot(slots, 15), 0u);  // exactly between: the left one
  // The distances are 5.1 to the first slot and 4.9 to the second, so the choice flips just past
  // the midpoint.
  EXPECT_EQ(nearest_caret_slot(slots, 15.1f), 1u);
  EXPECT_EQ(nearest_caret_slot(slots, 25), 1u);
  EXPECT_EQ(nearest_caret_slot(slots, 900), 2u);
  EXPECT_EQ(nearest_caret_slot({}, 5), 0u);
}

TEST(MenuActions, ScreenChangesFocusAndNotices) {
  Menu m;
  m.state.notice = "hello";
  // OpenRegister does not reset the question itself, so the check below shows that changing the
  // screen does.
  m.state.pending_confirm = PendingConfirm::buy_char_slot();
  m.act(MenuAction::OpenRegister);
  EXPECT_EQ(m.state.screen, Screen::Register);
  EXPECT_EQ(m.state.focused_field, 2u);
  EXPECT_FALSE(m.state.notice);
  EXPECT_FALSE(m.state.pending_confirm);

  m.act(MenuAction::OpenSignIn);
  EXPECT_EQ(m.state.focused_field, 0u);  // no email yet
  m.state.set_field(0, "a@b.c");
  m.act(MenuAction::OpenSignIn);
  EXPECT_EQ(m.state.focused_field, 1u);

  // The three password fields are filled so that OpenAccount has something to clear; the email set
  // earlier must survive it.
  m.state.set_field(1, "old");
  m.state.set_field(4, "new");
  m.state.set_field(5, "new");
  m.act(MenuAction::OpenAccount);
  EXPECT_EQ(m.state.screen, Screen::Account);
  EXPECT_EQ(m.state.focused_field, 1u);
  for (size_t f : {1, 4, 5}) EXPECT_EQ(m.state.fields[f].text, "") << f;
  EXPECT_EQ(m.state.fields[0].text, "a@b.c");

  m.act(MenuAction::Play);  // without a character list: play as a guest
  EXPECT_EQ(m.kinds(), std::vector<Kind>{Kind::PlayAsGuest});
  // An empty list is enough: Play looks at whether there is one, not at what it holds.
  m.state.char_list.emplace();
  m.act(MenuAction::Play);
  EXPECT_EQ(m.state.screen, Screen::CharSelect);
  // Still the one guest command from before, so the second Play queued nothing.
  EXPECT_EQ(m.commands.size(), 1u);
}

// A notice speaks of the screen it was given on: leaving that screen, by a click or by Escape,
// takes it away; what stays on the screen keeps it.
TEST(MenuActions, ANoticeStaysOnItsScreen) {
  const struct {
    Screen from;
    MenuAction action;
    bool kept;
  } clicks[] = {
      {Screen::CharSelect, MenuAction::OpenChooseClass, false},
      {Screen::ClassPage, MenuAction::Back, false},
      {Screen::CharSelect, MenuAction::OpenServers, false},
      {Screen::Servers, MenuAction::ChooseServer, false},
      {Screen::CharSelect, MenuAction::OpenGraveyard, false},
      {Screen::Legends, MenuAction::PickLegendsSpan, true},
      {Screen::CharSelect, MenuAction::NextServer, true},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(int(c.action));
    Menu m;
    // Two servers let NextServer really change the choice, so the notice is shown to outlast a
    // change within one screen.
    m.state.char_list = list_with_servers(2);
    m.state.screen = c.from;
    m.state.notice = "You have a new character slot.";
    m.act(c.action);
    EXPECT_EQ(m.state.notice.has_value(), c.kept);
  }
  Menu m;
  m.state.screen = Screen::ClassPage;
  m.state.notice = "Can't reach the server. Check your internet connection and try again.";
  m.key(key::Escape);
  EXPECT_EQ(m.state.screen, Screen::ChooseClass);
  EXPECT_FALSE(m.state.notice);
}

TEST(MenuActions, ServersWrapAndClamp) {
  Menu m;
  m.act(MenuAction::PreviousServer);  // no list: nothing
  EXPECT_EQ(m.state.chosen_server, 0u);
  m.state.char_list = list_with_servers(3);
  // With 3 servers, (3 + 0 - 1) % 3 = 2.
  m.act(MenuAction::PreviousServer);
  EXPECT_EQ(m.state.chosen_server, 2u);
  m.act(MenuAction::NextServer);
  EXPECT_EQ(m.state.chosen_server, 0u);
  m.act(MenuAction::ChooseServer, 0, 0, 9);
  EXPECT_EQ(m.state.chosen_server, 2u);
  EXPECT_EQ(m.state.screen, Screen::CharSelect);
  m.state.char_list = list_with_servers(0);
  // The previous choice was 2, so getting 0 shows that an empty list brings the index back to the
  // start.
  m.act(MenuAction::ChooseServer, 0, 0, 9);
  EXPECT_EQ(m.state.chosen_server, 0u);
}

TEST(MenuActions, SkinsAndConfirmations) {
  Menu m;
  m.state.skin_type = 5;
  m.act(MenuAction::PickSkin, 0x0C01);  // no list: every skin but 0 must be bought
  EXPECT_EQ(m.state.pending_confirm, PendingConfirm::buy_skin(0x0C01));
  // Asking to buy leaves the current skin in place; it changes when an owned skin or 0 is picked.
  EXPECT_EQ(m.state.skin_type, 5u);
  m.act(MenuAction::Cancel);
  m.act(MenuAction::PickSkin, 0);
  EXPECT_EQ(m.state.skin_type, 0u);
  EXPECT_FALSE(m.state.pending_confirm);
  m.state.char_list.emplace();
  m.state.char_list->owned_skins = {0x0C01};
  m.act(MenuAction::PickSkin, 0x0C01);
  EXPECT_EQ(m.state.skin_type, 0x0C01u);
  EXPECT_FALSE(m.state.pending_confirm);

  m.act(MenuAction::Confirm);  // nothing pending: nothing queued
  m.act(MenuAction::SubmitCreateChar);  // not on the class page: nothing
  EXPECT_TRUE(m.commands.empty());
  // The skin is still 0x0C01 from the pick above, which makes the reset to 0 visible.
  m.act(MenuAction::OpenClassPage, 0x0300);
  EXPECT_EQ(m.state.skin_type, 0u);
  // The list now owns this skin, so it is taken at once and ends up in the create command.
  m.act(MenuAction::PickSkin, 0x0C01);
  m.act(MenuAction::SubmitCreateChar);
  EXPECT_EQ(m.commands.back(), (MenuCommand{.kind = Kind::CreateChar, .class_type = 0x0300, .skin_type = 0x0C01}));

  m.act(MenuAction::AskBuyCharSlot);
  m.act(MenuAction::Confirm);
  EXPECT_EQ(m.commands.back().kind, Kind::BuyCharSlot);
  EXPECT_FALSE(m.state.pending_confirm);
}

TEST(MenuActions, LegendsAndMemorials) {
  Menu m;
  m.state.legends_span = 2;
  m.state.legends_scroll = 9;
  m.act(MenuAction::OpenLegends);
  EXPECT_EQ(m.state.screen, Screen::Legends);
  EXPECT_EQ(m.state.legends_scroll, 0u);
  EXPECT_EQ(m.commands.back(), (MenuCommand{.kind = Kind::ShowLegends, .span_key = "all"}));

  // An empty but present list, so that its removal by the span change can be seen.
  m.state.fame_list.emplace();
  m.state.pending_confirm = PendingConfirm::buy_char_slot();
  m.act(MenuAction::PickLegendsSpan, 0, 0, 3);
  EXPECT_EQ(m.state.legends_span, 3u);
  EXPECT_FALSE(m.state.fame_list);
  EXPECT_EQ(m.commands.back().span_key, "recent");
  EXPECT_TRUE(m.state.pending_confirm);  // left as it was

  // The character id comes from the low 32 bits of the 64-bit argument, 0xFFFFFFFE, which reads as
  // -2 when signed; the account id is the 32-bit one.
  m.act(MenuAction::OpenLegendsMemorial, 0, 41, 0xFFFFFFFF'FFFFFFFE);
  EXPECT_EQ(m.commands.back(), (MenuCommand{.kind = Kind::LegendsMemorial, .char_id = -2, .account_id = 41}));
  // Here the character id is the 32-bit argument, and all bits set read as -1.
  m.act(MenuAction::OpenOwnMemorial, 0, 0xFFFFFFFF);
  EXPECT_EQ(m.commands.back(), (MenuCommand{.kind = Kind::OwnMemorial, .char_id = -1}));
}

TEST(LegendsThumb, GrabDragAndRelease) {
  Menu m;
  m.state.screen = Screen::Legends;
  // A 200-pixel track at y 100 for 30 rows of which 10 fit: the thumb is 66.67 high and moves
  // over 133.33 pixels for 20 rows.
  m.state.legends_scrollbar = LegendsScrollbar{500, 100, 10, 200, 30, 10};
  m.state.legends_scroll = 0;
  m.region(MenuAction::GrabLegendsScrollbar, 500, 100, 10, 200);
  // At scroll 0 the thumb covers y 100 to 166.67, so 120 falls on it.
  m.press(505, 120);  // on the thumb: grabbed 20 below its top, the list stays
  EXPECT_TRUE(m.state.legends_dragging);
  EXPECT_FLOAT_EQ(m.state.legends_grab, 20);
  EXPECT_EQ(m.state.legends_scroll, 0u);
  EXPECT_FALSE(m.state.clicked);  // the scrollbar makes no click sound

  // The pointer is at 186.67; less the grab of 20 and the track's 100 that leaves 66.67 of 133.33,
  // which is half of the 20 rows.
  follow_legends_drag(m.state, 120 + 200.0 / 3);  // half way
  EXPECT_EQ(m.state.legends_scroll, 10u);
  // Far past the end of the track, the position is clamped to the last row that can be at the top,
  // 30 - 10 = 20.
  follow_legends_drag(m.state, 1000);
  EXPECT_EQ(m.state.legends_scroll, 20u);
  // The list was at 20, so reaching 0 shows that the release position is applied before the drag
  // ends.
  end_legends_drag(m.state, 0);
  EXPECT_EQ(m.state.legends_scroll, 0u);
  EXPECT_FALSE(m.state.legends_dragging);

  // Below the thumb: grabbed by its middle, and the list jumps there at once.
  m.press(505, 240);
  // Half of the thumb's height of 66.67, because the list is back at row 0 and 240 lies below the
  // thumb.
  EXPECT_NEAR(m.state.legends_grab, 100.0 / 3, 1e-4);
  EXPECT_EQ(m.state.legends_scroll, 16u);  // (240 - 33.3 - 100) / 133.3 of 20 rows

  // The drag ends when the list fits or the screen changes.
  m.state.legends_scrollbar->rows = 10;
  // All 10 rows now fit in the 10 visible ones, so there is no thumb left to follow.
  follow_legends_drag(m.state, 200);
  EXPECT_FALSE(m.state.legends_dragging);
}

}  // namespace
}  // namespace qlm::app
