// Typing into and clicking on the NPC panels, with the click regions of a real draw over the
// null renderer, so a click meets what the panel shows.
#include "hud/npc_panel_input.hpp"

#include <gmock/gmock.h>

#include <limits>

#include "base/utf8.hpp"
#include "hud/hud_fixture.hpp"
#include "hud/npc_panel_draw.hpp"
#include "hud/stat_types.hpp"
#include "keys/fake_clipboard.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;

// Each test starts with a closed panel and no actions. The player is handed to the draw by
// pointer, so a stat changed between two draws changes which buttons the second one offers.
struct NpcPanelInput : ::testing::Test {
  testing::NullUi null_ui;
  NpcPanel panel;
  Clipboard clipboard;
  std::vector<NpcAction> actions;
  world::WorldObject player = testing::object_at(7, 0x300, 1, 1);

  void type(KeyIndex key, std::optional<std::string> text = std::nullopt) {
    apply_npc_key(panel, key, text, false, false, clipboard, actions);
  }
  // The whole string arrives as one key event, so filter and limit meet several characters at
  // once.
  void type_text(const std::string& text) { type(KEY_NONE, text); }
  // Fills panel.hits and panel.rect, without which a press finds no button and no outside.
  void draw() {
    UiCtx ui = null_ui.ui();
    draw_npc_panel(panel, ui, 1280, 720, 1, &player, -1, -1, 0);
  }
  // The centre of the n-th region drawn for `hit`.
  std::pair<double, double> centre_of(const NpcHit& hit, size_t n = 0) {
    for (const NpcHitRegion& r : panel.hits) {
      // The short circuit lowers n only on a match, so n = 1 skips the first equal region and
      // returns the second.
      if (r.hit == hit && n-- == 0) return {r.rect.x + r.rect.w / 2, r.rect.y + r.rect.h / 2};
    }
    // ADD_FAILURE lets the function go on and return a value; the fatal assertions only work in
    // functions returning void.
    ADD_FAILURE() << "no such region";
    return {-1, -1};
  }
  // Draws first, so the regions fit the current state. Tests about outdated regions call
  // apply_npc_press themselves. The rank given here limits promotions, while the player's guild
  // rank stat decides what is drawn, so tests may need to set both.
  void press(const NpcHit& hit, int32_t my_rank = 0) {
    draw();
    const auto [x, y] = centre_of(hit);
    apply_npc_press(panel, x, y, my_rank, actions);
  }
  // What the last draw made clickable, in order.
  std::vector<NpcHit> hits_drawn() const {
    std::vector<NpcHit> shown;
    for (const NpcHitRegion& r : panel.hits) shown.push_back(r.hit);
    return shown;
  }
  std::vector<std::string> action_texts() const {
    std::vector<std::string> texts;
    for (const NpcAction& a : actions) texts.push_back(npc_action_text(a));
    return texts;
  }
  // std::get throws if another panel kind is open, which fails the test.
  npc_panel::TextEntry& entry() { return std::get<npc_panel::TextEntry>(panel.kind); }
};

TEST_F(NpcPanelInput, NamesTakeLettersOnlyUpToTheLimitAndGuildNamesSpacesToo) {
  panel.kind = npc_panel::TextEntry{.field = NpcField::Name};
  // Typed text is filtered character by character: the space and the digit go, the letters stay.
  type_text("Ab 1c");
  EXPECT_EQ(entry().text.text, "Abc");
  // Three letters are there already, so seven of these ten fit: d and f to k, while l, m and n are
  // cut.
  type_text("défghijklmn");  // an accented letter is not a letter A-Z
  EXPECT_EQ(entry().text.text, "Abcdfghijk");
  type(key::Backspace);
  EXPECT_EQ(entry().text.text, "Abcdfghij");

  panel.kind = npc_panel::TextEntry{.field = NpcField::GuildName};
  type_text("Ab 1c");
  EXPECT_EQ(entry().text.text, "Ab c");
  // "Ab c" holds four characters, so sixteen of the twenty x fit.
  type_text(std::string(20, 'x'));
  EXPECT_EQ(entry().text.text.size(), 20u);
  EXPECT_TRUE(actions.empty());
}

TEST_F(NpcPanelInput, EnterOnSpacesSendsNothingAndOneSubmissionWaitsForTheServer) {
  panel.kind = npc_panel::TextEntry{.field = NpcField::GuildName};
  // Spaces are allowed in a guild name, so the field takes them, but trimming leaves nothing to
  // submit.
  type_text("   ");
  type(key::Enter);
  EXPECT_TRUE(actions.empty());
  EXPECT_FALSE(entry().submitted);

  // Stands for an earlier answer, which an accepted submission must clear.
  entry().message = "taken";
  type_text(" Owls ");
  type(key::NumpadEnter);
  EXPECT_THAT(action_texts(), ElementsAre("CreateGuild(\"Owls\")"));
  EXPECT_TRUE(entry().submitted);
  EXPECT_FALSE(entry().message);
  // Three spaces from the first typing and one from the second stand before the name; only the
  // action is trimmed.
  EXPECT_EQ(entry().text.text, "    Owls ");  // the entry keeps what was typed
  type(key::Enter);
  // The button has to be drawn even while waiting, or centre_of would fail the test; it is the
  // submitted flag that holds back a second request.
  press({.kind = NpcHitKind::Submit});
  EXPECT_EQ(actions.size(), 1u);
}

TEST_F(NpcPanelInput, LeavingTheGuildByEnterOrButtonClosesThePanel) {
  panel.kind = npc_panel::LeaveGuild{};
  type(key::Enter);
  EXPECT_FALSE(panel.is_open());
  // Assigning the kind opens the panel again, so the button is tried from the same start as the
  // key.
  panel.kind = npc_panel::LeaveGuild{};
  press({.kind = NpcHitKind::Submit});
  EXPECT_FALSE(panel.is_open());
  EXPECT_THAT(action_texts(), ElementsAre("Renounce", "Renounce"));
}

TEST_F(NpcPanelInput, EscapeWhileEditingTheBoardKeepsThePanelAndDropsTheEdit) {
  // Rank 20 is enough for the edit button that the next press looks for.
  player.stats[stat::kGuildRank] = int32_t{20};
  panel.kind = npc_panel::Board{.text = "Old"};
  press({.kind = NpcHitKind::EditBoard});
  // Valid only while panel.kind holds this board; the last Escape below ends it, so it is not read
  // after that.
  auto& board = std::get<npc_panel::Board>(panel.kind);
  ASSERT_EQ(board.edit, "Old");
  type_text(" news");
  // Enter adds a line instead of submitting. Backspace takes that newline away and the second
  // Enter puts it back, leaving one at the end.
  type(key::Enter);
  type(key::Backspace);
  type(key::Enter);
  EXPECT_EQ(board.edit, "Old news\n");
  type(key::Escape);
  ASSERT_TRUE(panel.is_open());
  EXPECT_FALSE(board.edit);
  // The edit was a separate copy, so dropping it leaves the loaded text as it was.
  EXPECT_EQ(board.text, "Old");
  type(key::Escape);
  EXPECT_FALSE(panel.is_open());
}

TEST_F(NpcPanelInput, TheBoardEditIsCappedAndSaveAsksForTheEditedText) {
  player.stats[stat::kGuildRank] = int32_t{30};
  // An empty text is a board that has loaded with nothing on it, unlike one with no text at all,
  // which is still loading.
  panel.kind = npc_panel::Board{.text = ""};
  press({.kind = NpcHitKind::EditBoard});
  // Each é takes two bytes but counts once: 1000 letters and 24 of them reach the cap of 1024 at
  // 1048 bytes.
  type_text(std::string(1000, 'a') + "ééééééééééééééééééééééééééééééé");
  auto& board = std::get<npc_panel::Board>(panel.kind);
  EXPECT_EQ(base::code_point_count(*board.edit), kMaxBoardChars);
  press({.kind = NpcHitKind::Submit});
  ASSERT_EQ(actions.size(), 1u);
  // The edit is still there after the press, as saving only copies it into the action.
  EXPECT_EQ(std::get<npc_action::SaveBoard>(actions[0]).board, *board.edit);
}

TEST_F(NpcPanelInput, ABoardWhoseEndWasNotLoadedIsNeverSaved) {
  player.stats[stat::kGuildRank] = int32_t{30};
  panel.kind = npc_panel::Board{.text = "The start of it", .tail_cut = true};
  // Editing a cut board is allowed; the refusal comes with the save.
  press({.kind = NpcHitKind::EditBoard});
  press({.kind = NpcHitKind::Submit});
  EXPECT_TRUE(actions.empty());
  EXPECT_EQ(std::get<npc_panel::Board>(panel.kind).message, std::string(kBoardTooLongText));
}

TEST_F(NpcPanelInput, OnlyOfficersGetTheBoardButtons) {
  panel.kind = npc_panel::Board{.text = "Hi"};
  // One below the rank that brings the buttons.
  player.stats[stat::kGuildRank] = int32_t{19};
  draw();
  for (const NpcHitRegion& r : panel.hits) EXPECT_EQ(r.hit.kind, NpcHitKind::Close);
  player.stats[stat::kGuildRank] = int32_t{20};
  panel.kind = npc_panel::Board{};  // still loading
  draw();
  // The rank is now high enough, but with no text loaded there is still just one region.
  EXPECT_EQ(panel.hits.size(), 1u);
}

// Builds a loaded list in the given order, so a pair's position here is the member index its
// buttons carry.
npc_panel::Members members_of(std::vector<std::pair<std::string, int32_t>> ranks) {
  net::GuildMemberList reply{"Owls", {}};
  for (auto& [name, rank] : ranks) reply.members.push_back({name, rank, 0, 0});
  return npc_panel::Members{.list = reply};
}

TEST_F(NpcPanelInput, PromoteAndDemoteStepByTenWithinTheRanksAllowed) {
  // Matches the first row, which therefore gets no buttons.
  player.stats[stat::kName] = std::string("Me");
  player.stats[stat::kGuildRank] = int32_t{30};
  panel.kind = members_of({{"Me", 30}, {"Ann", 10}, {"Bo", 0}, {"Cy", 20}});
  draw();
  // Ann (10): ×, - and +; Bo (0): × and +; Cy (20, one step below a Leader): × and -; me: none.
  EXPECT_THAT(hits_drawn(), ElementsAre(NpcHit{.kind = NpcHitKind::Close},
                                        NpcHit{.kind = NpcHitKind::RemoveMember, .member = 1, .name = "Ann"},
                                        NpcHit{.kind = NpcHitKind::Demote, .member = 1, .name = "Ann"},
                                        NpcHit{.kind = NpcHitKind::Promote, .member = 1, .name = "Ann"},
                                        NpcHit{.kind = NpcHitKind::RemoveMember, .member = 2, .name = "Bo"},
                                        NpcHit{.kind = NpcHitKind::Promote, .member = 2, .name = "Bo"},
                                        NpcHit{.kind = NpcHitKind::RemoveMember, .member = 3, .name = "Cy"},
                                        NpcHit{.kind = NpcHitKind::Demote, .member = 3, .name = "Cy"}));
  press({.kind = NpcHitKind::Promote, .member = 1, .name = "Ann"}, 30);
  // A press only asks for a change and the list stays as it was, so Ann still counts as 10 and
  // goes to 0, not back from 20 to 10.
  press({.kind = NpcHitKind::Demote, .member = 1, .name = "Ann"}, 30);
  press({.kind = NpcHitKind::RemoveMember, .member = 2, .name = "Bo"}, 30);
  EXPECT_THAT(action_texts(), ElementsAre("ChangeRank(\"Ann\", 20)", "ChangeRank(\"Ann\", 0)", "Remove(\"Bo\")"));

  // An Officer (20) cannot promote a Member to his own rank, only an Initiate to Member.
  player.stats[stat::kGuildRank] = int32_t{20};
  draw();
  // Holds list positions: 2 is Bo, whose step from 0 to 10 stays below 20, while Ann's step would
  // reach it.
  std::vector<uint64_t> promotable;
  for (const NpcHitRegion& r : panel.hits)
    if (r.hit.kind == NpcHitKind::Promote) promotable.push_back(r.hit.member);
  EXPECT_THAT(promotable, ElementsAre(2));
}

TEST_F(NpcPanelInput, RanksAtTheEndsOfTheirRangeStepWithoutOverflow) {
  constexpr int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
  player.stats[stat::kName] = std::string("Me");
  player.stats[stat::kGuildRank] = top;
  // High stands at 2147483642 and Low at -2147483648, so an unchecked step of ten up or down would
  // overflow.
  panel.kind = members_of({{"Me", top}, {"High", top - 5}, {"Low", bottom}});
  draw();
  // High is within ten of the top: no "+"; Low is below 0: no "-".
  EXPECT_THAT(hits_drawn(), ElementsAre(NpcHit{.kind = NpcHitKind::Close},
                                        NpcHit{.kind = NpcHitKind::RemoveMember, .member = 1, .name = "High"},
                                        NpcHit{.kind = NpcHitKind::Demote, .member = 1, .name = "High"},
                                        NpcHit{.kind = NpcHitKind::RemoveMember, .member = 2, .name = "Low"},
                                        NpcHit{.kind = NpcHitKind::Promote, .member = 2, .name = "Low"}));
  // Neither step hits a limit: High loses ten to 2147483632, and Low gains ten to -2147483638,
  // still below 0.
  press({.kind = NpcHitKind::Demote, .member = 1, .name = "High"}, top);
  press({.kind = NpcHitKind::Promote, .member = 2, .name = "Low"}, top);
  EXPECT_THAT(action_texts(),
              ElementsAre("ChangeRank(\"High\", 2147483632)", "ChangeRank(\"Low\", -2147483638)"));
}

TEST_F(NpcPanelInput, AMemberButtonActsOnTheMemberItWasDrawnFor) {
  player.stats[stat::kName] = std::string("Me");
  player.stats[stat::kGuildRank] = int32_t{30};
  panel.kind = members_of({{"Me", 30}, {"Ann", 10}, {"Bo", 0}});
  draw();
  // The points are taken before the reload and no draw follows, so the presses below meet regions
  // older than the list.
  const auto remove_ann = centre_of({.kind = NpcHitKind::RemoveMember, .member = 1, .name = "Ann"});
  const auto demote_ann = centre_of({.kind = NpcHitKind::Demote, .member = 1, .name = "Ann"});
  const auto promote_bo = centre_of({.kind = NpcHitKind::Promote, .member = 2, .name = "Bo"});
  auto& members = std::get<npc_panel::Members>(panel.kind);
  // The list reloads before the clicks are read: a newcomer now sits where Ann was drawn.
  members.list = members_of({{"Me", 30}, {"Cy", 0}, {"Ann", 10}, {"Bo", 0}}).list;
  apply_npc_press(panel, remove_ann.first, remove_ann.second, 30, actions);
  // The region says index 2, where Ann now sits, so the name search finds Bo at index 3.
  apply_npc_press(panel, promote_bo.first, promote_bo.second, 30, actions);
  EXPECT_THAT(action_texts(), ElementsAre("Remove(\"Ann\")", "ChangeRank(\"Bo\", 10)"));
  // A member who has left meanwhile is not acted on, nor is whoever took the place.
  members.list = members_of({{"Me", 30}, {"Bo", 0}}).list;
  // Index 1 now holds Bo and the name Ann is nowhere in the list, so the press ends without an
  // action.
  apply_npc_press(panel, demote_ann.first, demote_ann.second, 30, actions);
  EXPECT_EQ(actions.size(), 2u);
}

TEST_F(NpcPanelInput, PagesTurnWithinTheList) {
  std::vector<std::pair<std::string, int32_t>> many;
  // Eleven is the smallest list with a second page.
  for (int i = 0; i < 11; ++i) many.emplace_back("m" + std::to_string(i), 0);
  panel.kind = members_of(many);
  const NpcHit next{.kind = NpcHitKind::TurnPage, .step = 1}, back{.kind = NpcHitKind::TurnPage, .step = -1};
  auto& members = std::get<npc_panel::Members>(panel.kind);
  // Going back from the first page must stay there and not wrap the unsigned page number.
  press(back);
  EXPECT_EQ(members.page, 0u);
  press(next);
  EXPECT_EQ(members.page, 1u);
  press(next);
  EXPECT_EQ(members.page, 1u);

  // Exactly ten still fit on one page, so no page buttons are drawn.
  panel.kind = members_of({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 0}, {"f", 0}, {"g", 0}, {"h", 0},
                           {"i", 0}, {"j", 0}});
  draw();
  for (const NpcHitRegion& r : panel.hits) EXPECT_NE(r.hit.kind, NpcHitKind::TurnPage);
  EXPECT_EQ(clamp_index(-3, 0), 0);
  EXPECT_EQ(clamp_index(5, 2), 2);
}

TEST_F(NpcPanelInput, AClickOutsideClosesAndEmptySpaceInsideDoesNothing) {
  panel.kind = npc_panel::Storage{.data = PotionStorageReply{{5}, 50}};
  draw();
  // A copy, because closing the panel clears panel.rect while the last press still needs the
  // numbers.
  const UiRect r = *panel.rect;
  // Just inside the left edge at mid height, where no button lies.
  apply_npc_press(panel, r.x + 3, r.y + r.h / 2, 0, actions);
  EXPECT_TRUE(panel.is_open());
  // The byte carries the row and the step the mode, in the order the action text prints them.
  press({.kind = NpcHitKind::StorageButton, .byte = 0, .step = 4});
  press({.kind = NpcHitKind::StorageButton, .byte = 7, .step = 2});
  EXPECT_THAT(action_texts(), ElementsAre("Storage(0, 4)", "Storage(7, 2)"));
  // The y is on the top edge, which counts as inside, so x alone puts this point outside.
  apply_npc_press(panel, r.x - 1, r.y, 0, actions);
  EXPECT_FALSE(panel.is_open());
  EXPECT_FALSE(panel.rect);
}

TEST_F(NpcPanelInput, TheWornSkinCannotBePickedAgain) {
  player.stats[stat::kSkin] = int32_t{0x910};
  panel.kind = npc_panel::Skins{{0, 0x910, 0x901, 0x904, 0x905}, 0x300};
  draw();
  EXPECT_EQ(npc_panel_size(panel.kind).height, 344);
  std::vector<uint16_t> pickable;
  for (const NpcHitRegion& r : panel.hits)
    if (r.hit.kind == NpcHitKind::PickSkin) pickable.push_back(r.hit.skin);
  // In the order of the skins above, with only the worn 0x910 left out.
  EXPECT_THAT(pickable, ElementsAre(0, 0x901, 0x904, 0x905));
  press({.kind = NpcHitKind::PickSkin, .skin = 0x901});
  // The log text is decimal: 0x901 is 2305.
  EXPECT_THAT(action_texts(), ElementsAre("Reskin(2305)"));
}

TEST_F(NpcPanelInput, ANameFieldPastesAndSelectsAllWithinItsRules) {
  testing::FakeClipboard fake;
  clipboard = fake.ops();
  // Shortcuts come without text, so only the key and the held ctrl can cause the effect.
  const auto ctrl = [&](KeyIndex key) {
    apply_npc_key(panel, key, std::nullopt, true, false, clipboard, actions);
  };
  struct Case {
    NpcField field;
    const char16_t* pasted;
    const char* kept;
    std::optional<std::string> message;
  };
  // A paste is taken whole or refused with the reason; one too long is cut, and the panel says so.
  for (const Case& c : {
           Case{NpcField::Name, u"Rowan the 2nd of The Hollow", "", "Letters only, A to Z."},
           Case{NpcField::Name, u"Rowan\n", "Rowan", std::nullopt},
           Case{NpcField::Name, u"Rowanoftheglen", "Rowanofthe", "At most 10 letters: the rest was cut."},
           Case{NpcField::GuildName, u"The Hollow's Wardens", "", "Letters and spaces only, A to Z."},
           Case{NpcField::GuildName, u"The Hollow Wardens of Old", "The Hollow Wardens o",
                "At most 20 characters: the rest was cut."},
       }) {
    SCOPED_TRACE(static_cast<int>(c.field));
    // A fresh entry for each case, so no text or message carries over from the one before.
    panel.kind = npc_panel::TextEntry{.field = c.field};
    fake.content = c.pasted;
    ctrl(key::KeyV);
    EXPECT_EQ(entry().text.text, c.kept);
    // The paste ending in a newline expects no message: the line break is dropped without counting
    // as refused. The cut ones keep their first 10 or 20 characters, spaces included.
    EXPECT_EQ(entry().message, c.message);
    ctrl(key::KeyA);
    // With everything selected, typing replaces the pasted text instead of adding to it.
    type_text("Ann");
    EXPECT_EQ(entry().text.text, "Ann");
    ctrl(key::KeyA);
    // Removes the whole selection, where a plain Backspace would leave "An".
    type(key::Backspace);
    EXPECT_EQ(entry().text.text, "");
  }
  EXPECT_TRUE(actions.empty());
}

}  // namespace
}  // namespace qlm::app
