/*
 * Checks which state opening an NPC's panel creates from the player's stats and owned skins, which
 * header each NPC shows, and how NPC kinds and rank titles are looked up. The opening tests build
 * a small world with world_with, share the definitions from npc_defs, call open_npc_panel and then
 * read the variant in panel.kind. Its return value does not tell whether a panel opened, so the
 * tests look at the panel and the market window as well.
 */
#include "hud/npc_panel.hpp"

#include "hud/hud_fixture.hpp"
#include "hud/market.hpp"
#include "net/account_replies.hpp"

namespace qlm::app {
namespace {

using testing::object_at;

// Parsed once and shared, which works because the tests only read it. The skins cover the cases of
// the skin list: selectable ones, one marked NoSkinSelect and one for another class.
const data::Definitions& npc_defs() {
  static const data::Definitions d = testing::objects_from(R"(
    <Object type="0x300" id="Knight"><Class>Player</Class><Player/></Object>
    <Object type="0x910" id="Knight Gold"><Skin/><PlayerClassType>0x300</PlayerClassType></Object>
    <Object type="0x901" id="Knight Rust"><Skin/><PlayerClassType>0x300</PlayerClassType></Object>
    <Object type="0x902" id="Knight Hidden"><Skin/><NoSkinSelect/><PlayerClassType>0x300</PlayerClassType></Object>
    <Object type="0x903" id="Wizard Blue"><Skin/><PlayerClassType>0x30E</PlayerClassType></Object>
    <Object type="0x904" id="Knight Dawn"><Skin/><PlayerClassType>0x300</PlayerClassType></Object>
    <Object type="0x40" id="Ring"><Item/><SlotType>9</SlotType></Object>)");
  return d;
}

// The object's key and player_id must agree, as the player is looked up among the objects by that
// id.
world::World world_with(world::StatTable stats) {
  world::World world = world::testing::make_world(4, 4);
  world.objects[7] = object_at(7, 0x300, 1, 1, std::move(stats));
  world.player_id = 7;
  return world;
}

TEST(OpenNpcPanel, NeedsThePlayerInTheWorld) {
  NpcPanel panel;
  MarketWindow market;
  world::World world = world::testing::make_world(4, 4);
  // Three ways to have no player: no world, a world without a player id, and an id that matches no
  // object.
  EXPECT_FALSE(open_npc_panel(NpcKind::CharacterChanger, nullptr, panel, market, nullptr, npc_defs()));
  EXPECT_FALSE(open_npc_panel(NpcKind::CharacterChanger, &world, panel, market, nullptr, npc_defs()));
  world.player_id = 7;  // not among the objects
  EXPECT_FALSE(open_npc_panel(NpcKind::NameChanger, &world, panel, market, nullptr, npc_defs()));
  EXPECT_FALSE(panel.is_open());

  world = world_with({});
  // Returns true yet opens no panel, unlike the kinds below that fill the panel and return false.
  EXPECT_TRUE(open_npc_panel(NpcKind::CharacterChanger, &world, panel, market, nullptr, npc_defs()));
  EXPECT_FALSE(panel.is_open());
  // The market has its own window, so the panel stays closed although the call did its work.
  EXPECT_FALSE(open_npc_panel(NpcKind::MarketNPC, &world, panel, market, nullptr, npc_defs()));
  EXPECT_TRUE(market.open);
  // The ring is the only definition with an Item tag.
  EXPECT_EQ(market.results, std::vector<uint16_t>{0x40});
  EXPECT_FALSE(panel.is_open());
}

TEST(OpenNpcPanel, ReplacesThePanelWithTheKindsFreshState) {
  NpcPanel panel;
  MarketWindow market;
  world::World world = world_with({{62, std::string("")}});
  ASSERT_FALSE(open_npc_panel(NpcKind::GuildChronicle, &world, panel, market, nullptr, npc_defs()));
  auto& members = std::get<npc_panel::Members>(panel.kind);
  // This kind has something to load and is due at once; a text entry leaves load_at unset.
  EXPECT_EQ(panel.load_at, 0);
  // Dirties the page, message, regions and rect, so that the second opening has to reset them all.
  members.page = 3;
  members.message = "old";
  panel.hits.push_back({});
  panel.rect = UiRect{1, 2, 3, 4};

  open_npc_panel(NpcKind::GuildChronicle, &world, panel, market, nullptr, npc_defs());
  // Fetched again, since opening replaced the state that the earlier reference pointed to.
  EXPECT_EQ(std::get<npc_panel::Members>(panel.kind).page, 0u);
  EXPECT_EQ(std::get<npc_panel::Members>(panel.kind).message, std::nullopt);
  EXPECT_TRUE(panel.hits.empty());
  EXPECT_EQ(panel.rect, std::nullopt);

  open_npc_panel(NpcKind::GuildRegister, &world, panel, market, nullptr, npc_defs());  // an empty guild name
  EXPECT_EQ(std::get<npc_panel::TextEntry>(panel.kind).field, NpcField::GuildName);
  EXPECT_EQ(panel.load_at, std::nullopt);
  // A stat of the wrong type must be treated as absent, not read as text.
  world.objects[7].stats[62] = 5;  // an integer is no guild either
  open_npc_panel(NpcKind::GuildRegister, &world, panel, market, nullptr, npc_defs());
  EXPECT_TRUE(std::holds_alternative<npc_panel::TextEntry>(panel.kind));
  // With a guild name set, the same NPC offers leaving instead of founding.
  world.objects[7].stats[62] = std::string("Lanterns");
  open_npc_panel(NpcKind::GuildRegister, &world, panel, market, nullptr, npc_defs());
  EXPECT_TRUE(std::holds_alternative<npc_panel::LeaveGuild>(panel.kind));
  open_npc_panel(NpcKind::PotionStorage, &world, panel, market, nullptr, npc_defs());
  EXPECT_TRUE(std::holds_alternative<npc_panel::Storage>(panel.kind));
  EXPECT_EQ(panel.load_at, 0);

  close_npc_panel(panel);
  EXPECT_FALSE(panel.is_open());
  EXPECT_EQ(panel.load_at, std::nullopt);
}

TEST(OpenNpcPanel, OffersTheClassLookAndTheOwnedSkins) {
  NpcPanel panel;
  MarketWindow market;
  world::World world = world_with({});
  open_npc_panel(NpcKind::ReskinVendor, &world, panel, market, nullptr, npc_defs());
  // Without a character list only entry 0 is offered.
  EXPECT_EQ(std::get<npc_panel::Skins>(panel.kind).skins, std::vector<uint16_t>{0});
  EXPECT_EQ(std::get<npc_panel::Skins>(panel.kind).class_type, 0x300);

  net::CharListReply list;
  // 0x902 falls out as NoSkinSelect and 0x903 as another class's skin. The other two come back in
  // ascending order after 0, not in the order given here, and 0x904 is missing because it is not
  // owned.
  list.owned_skins = {0x910, 0x902, 0x903, 0x901};
  open_npc_panel(NpcKind::ReskinVendor, &world, panel, market, &list, npc_defs());
  EXPECT_EQ(std::get<npc_panel::Skins>(panel.kind).skins, (std::vector<uint16_t>{0, 0x901, 0x910}));
}

TEST(NpcPanelHeader, TitlesAndButtons) {
  const auto player = [](world::StatTable stats) { return object_at(7, 0x300, 0, 0, stats); };
  // The last argument is the rank needed: stat 30 gives 2, which is short of 3.
  EXPECT_EQ(npc_panel_header(NpcKind::NameChanger, player({{30, 2}}), 3), (NpcHeader{"Rank 3 needed", std::nullopt}));
  // A missing rank counts as below 1, yet it meets a needed rank of 0 in the next case.
  EXPECT_EQ(npc_panel_header(NpcKind::NameChanger, player({}), 1), (NpcHeader{"Rank 1 needed", std::nullopt}));
  EXPECT_EQ(npc_panel_header(NpcKind::NameChanger, player({}), 0), (NpcHeader{"Choose your account name", "Choose"}));
  EXPECT_EQ(npc_panel_header(NpcKind::NameChanger, player({{30, 3}, {56, 1}, {31, std::string("Ilsa")}}), 3),
            (NpcHeader{"Your name is Ilsa", "Change  ·  100 gold"}));
  EXPECT_EQ(npc_panel_header(NpcKind::GuildRegister, player({{62, std::string("Lanterns")}, {63, 20}}), 0),
            (NpcHeader{"Officer of Lanterns", "Renounce", 2}));
  // With no stat 63 the title is that of rank 0.
  EXPECT_EQ(npc_panel_header(NpcKind::GuildRegister, player({{62, std::string("Lanterns")}}), 0).title,
            "Initiate of Lanterns");
  EXPECT_EQ(npc_panel_header(NpcKind::GuildRegister, player({}), 0), (NpcHeader{"Create a guild", "Create  ·  1000 fame"}));
  EXPECT_EQ(npc_panel_header(NpcKind::MarketNPC, player({}), 0), (NpcHeader{"Buy and sell items", "Manage"}));
  EXPECT_EQ(npc_panel_header(NpcKind::CharacterChanger, player({}), 0), (NpcHeader{"Change characters", "Change"}));
  // No kind at all falls back to the same header as the character changer.
  EXPECT_EQ(npc_panel_header(NpcKind::None, player({}), 0), (NpcHeader{"Change characters", "Change"}));
}

TEST(NpcKinds, ComeFromTheExactClassText) {
  EXPECT_EQ(npc_kind("MarketNPC"), NpcKind::MarketNPC);
  EXPECT_EQ(npc_kind("PotionStorage"), NpcKind::PotionStorage);
  // The lookup is case sensitive, so this spelling finds nothing.
  EXPECT_EQ(npc_kind("marketnpc"), NpcKind::None);
  EXPECT_EQ(queued_npc_kind("CharacterChanger"), NpcKind::CharacterChanger);
  // A title holds until the next step is reached: 9 is still Initiate, 10 is Member, and 39 is
  // still Leader.
  EXPECT_EQ(guild_rank_title(9), "Initiate");
  EXPECT_EQ(guild_rank_title(10), "Member");
  EXPECT_EQ(guild_rank_title(39), "Leader");
  EXPECT_EQ(guild_rank_title(400), "Founder");
}

}  // namespace
}  // namespace qlm::app
