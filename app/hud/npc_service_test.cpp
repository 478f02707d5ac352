// How the service's answers and the game server's results change the NPC panel.
#include "hud/npc_service.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/numbers.hpp"
#include "base/utf8.hpp"
#include "hud/npc_panel_input.hpp"
#include "net/fame_replies.hpp"

namespace qlm::app {
namespace {

// The names count up from m0, so a member's name tells its index: the check on members[3] expects
// m3.
net::GuildMemberList members(size_t n) {
  net::GuildMemberList list{"Owls", {}};
  for (size_t i = 0; i < n; ++i) list.members.push_back({"m" + std::to_string(i), 10, 5, 99});
  return list;
}

TEST(NpcService, AShrinkingMemberListMovesALaterPageToTheFirst) {
  NpcPanel panel;
  panel.kind = npc_panel::Members{.page = 2};
  // 25 members fill pages 0 to (25 - 1) / 10 = 2, so page 2 is the last one that exists and the
  // reply leaves it alone.
  apply_members_reply(panel, members(25));
  auto& shown = std::get<npc_panel::Members>(panel.kind);
  EXPECT_EQ(shown.page, 2u);
  ASSERT_TRUE(shown.list);
  EXPECT_EQ(shown.list->guild_name, "Owls");
  EXPECT_EQ(shown.list->members[3], (net::GuildMember{"m3", 10, 5, 99}));
  // Eight members leave only page (8 - 1) / 10 = 0, so page 2 is pulled back to 0. The reference
  // `shown` stays good throughout, because a reply changes the panel's kind in place and never
  // replaces it.
  apply_members_reply(panel, members(8));
  EXPECT_EQ(shown.page, 0u);
  // An empty list is counted as one member, giving (1 - 1) / 10 = 0. Without that, 0 - 1 would
  // wrap around in the unsigned size.
  apply_members_reply(panel, members(0));
  EXPECT_EQ(shown.page, 0u);
  // A failure keeps the list and says why.
  apply_members_reply(panel, base::Error{"Not in a guild"});
  EXPECT_EQ(shown.message, "Not in a guild");
  EXPECT_TRUE(shown.list);
}

TEST(NpcService, StorageRepliesGiveCountsAndCapacity) {
  NpcPanel panel;
  panel.kind = npc_panel::Storage{.message = "old"};
  // The text names no capacity, and the expected limit is then 50. The blank before the 0 must not
  // spoil that value.
  apply_storage_reply(panel, net::parse_int_list_reply("<Potions>5, 0,12</Potions>"));
  auto& shown = std::get<npc_panel::Storage>(panel.kind);
  EXPECT_EQ(shown.data, (PotionStorageReply{{5, 0, 12}, 50}));
  EXPECT_FALSE(shown.message);
  // Of ten entries the first eight become counts, the ninth (80) becomes the limit and the tenth
  // is left out. The unreadable "x" counts as 0 and still holds its place, so the later counts do
  // not shift; 0x8 reads as 8.
  apply_storage_reply(panel, net::parse_int_list_reply("<Potions>1,2,x,4,5,6,7,0x8,80,9</Potions>"));
  EXPECT_EQ(shown.data, (PotionStorageReply{{1, 2, 0, 4, 5, 6, 7, 8}, 80}));
}

TEST(NpcService, RepliesChangeOnlyAPanelOfTheirKind) {
  NpcPanel panel;
  panel.kind = npc_panel::Storage{};
  apply_board_reply(panel, std::string("board"));
  apply_members_reply(panel, members(3));
  EXPECT_FALSE(std::get<npc_panel::Storage>(panel.kind).data);
  panel.kind = npc_panel::Board{.edit = "typing"};
  apply_storage_reply(panel, net::IntListReply{});
  apply_board_reply(panel, std::string("board"));
  const auto& board = std::get<npc_panel::Board>(panel.kind);
  EXPECT_EQ(board.text, "board");
  EXPECT_EQ(board.edit, "typing");  // an edit in progress stays
}

TEST(NpcService, AFailedSaveKeepsTheTypedTextAndSaysWhy) {
  NpcPanel panel;
  panel.kind = npc_panel::Board{.text = "Old", .edit = "New"};
  show_board_saving(panel, "New");
  auto& board = std::get<npc_panel::Board>(panel.kind);
  EXPECT_EQ(board.text, "New");
  EXPECT_FALSE(board.edit);
  // A successful save has nothing left to do: show_board_saving has already made the typed text
  // the board's text.
  apply_board_save_reply(panel, std::string("New"));
  EXPECT_FALSE(panel.load_at);
  // A reload would put the service's copy over the typed text: the player could no longer try again.
  apply_board_save_reply(panel, base::Error{"Board too long"});
  EXPECT_EQ(board.text, "New");
  EXPECT_EQ(board.message, "Board too long");
  EXPECT_FALSE(panel.load_at);

  panel.kind = npc_panel::Board{.text = "Old", .edit = "New"};
  // Unlike show_board_saving, a refusal touches neither text nor edit, so "Old" stays the board's
  // text while "New" can still be typed on.
  refuse_board_save(panel);
  const auto& refused = std::get<npc_panel::Board>(panel.kind);
  EXPECT_EQ(refused.text, "Old");
  EXPECT_EQ(refused.edit, "New");
  EXPECT_EQ(refused.message, std::string(kBoardNeedsSignInText));
}

TEST(NpcService, ABoardReplyIsKeptWholeUpToABoundAndACutOneIsMarked) {
  NpcPanel panel;
  panel.kind = npc_panel::Board{};
  const auto& board = std::get<npc_panel::Board>(panel.kind);
  // Three times the edit limit must still lie within the larger bound on what is shown, so nothing
  // is cut.
  const std::string long_board(3 * kMaxBoardChars, 'x');
  apply_board_reply(panel, long_board);
  EXPECT_EQ(board.text, long_board) << "the edit limit is no limit on what is shown";
  EXPECT_FALSE(board.tail_cut);

  std::string huge;
  // This character takes two bytes in UTF-8, so the million of them make 2,000,000 bytes. The
  // bound counts characters, and the cut has to fall between two of them for the text to stay
  // valid.
  for (size_t i = 0; i < 1'000'000; ++i) huge += "\u00e9";
  apply_board_reply(panel, std::move(huge));
  ASSERT_TRUE(board.text);
  EXPECT_EQ(base::code_point_count(*board.text), kMaxShownBoardChars);
  EXPECT_TRUE(base::is_valid_utf8(*board.text));
  EXPECT_TRUE(board.tail_cut);
  // The mark is worked out anew for each board that arrives, so a short one after a cut one clears
  // it.
  apply_board_reply(panel, std::string("short"));
  EXPECT_EQ(board.text, "short");
  EXPECT_FALSE(board.tail_cut);
}

TEST(NpcService, GameResultsReachOnlyTheMatchingEntry) {
  NpcPanel panel;
  panel.kind = npc_panel::TextEntry{.text = TextEdit("Ann"), .field = NpcField::Name, .submitted = true};
  // The open entry asks for a Name, so a GuildName result is ignored and the entry goes on
  // waiting.
  apply_npc_reply(panel, NpcField::GuildName, false, "no");
  EXPECT_TRUE(std::get<npc_panel::TextEntry>(panel.kind).submitted);
  apply_npc_reply(panel, NpcField::Name, false, "");
  const auto& entry = std::get<npc_panel::TextEntry>(panel.kind);
  EXPECT_FALSE(entry.submitted);
  EXPECT_EQ(entry.message, "That didn't work.");
  apply_npc_reply(panel, NpcField::Name, true, "");
  EXPECT_FALSE(panel.is_open());
}

TEST(NpcService, ADueLoadWaitsForTheSlotAndAsksForThePanelsData) {
  NpcPanel panel;
  panel.kind = npc_panel::Members{};
  panel.load_at = 600;
  EXPECT_EQ(take_due_npc_load(panel, 599, false), std::nullopt);
  // The load is overdue here, but the pending request holds it back. The time stays set, so a
  // later frame can take it.
  EXPECT_EQ(take_due_npc_load(panel, 700, true), std::nullopt);
  EXPECT_EQ(panel.load_at, 600);
  // Taking the load clears its time, so the next frame does not ask a second time.
  EXPECT_EQ(take_due_npc_load(panel, 700, false), NpcRequestKind::ListMembers);
  EXPECT_FALSE(panel.load_at);
  // This kind has no data to load, yet its due time is still used up, so it is not found due again
  // on each frame.
  panel.kind = npc_panel::Skins{};
  panel.load_at = 0;
  EXPECT_EQ(take_due_npc_load(panel, 0, false), std::nullopt);
  EXPECT_FALSE(panel.load_at);
}

TEST(NpcService, LoadsFallDueAcrossTheTopOfTheSignedClock) {
  // Past 2^31 ms the frame clock reads negative as i32; a reload set just before comes after it.
  constexpr int32_t late = std::numeric_limits<int32_t>::max() - 100;
  NpcPanel panel;
  panel.kind = npc_panel::Members{};
  // 2147483547 + 600 wraps to -2147483149. Compared as signed numbers that would already lie
  // before `late` and load at once; compared as unsigned it is 2147484147, still 600 ms ahead.
  panel.load_at = base::wrap_add(late, 600);
  EXPECT_EQ(take_due_npc_load(panel, late, false), std::nullopt);
  EXPECT_EQ(take_due_npc_load(panel, base::wrap_add(late, 599), false), std::nullopt);
  EXPECT_EQ(take_due_npc_load(panel, base::wrap_add(late, 600), false), NpcRequestKind::ListMembers);
  // A panel opened then loads at once.
  panel.load_at = 0;
  // The clock is negative as a signed number here, so a signed comparison would put it before 0
  // and the load would not be due.
  EXPECT_EQ(take_due_npc_load(panel, base::wrap_add(late, 700), false), NpcRequestKind::ListMembers);
}

}  // namespace
}  // namespace qlm::app
