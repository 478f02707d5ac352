// The loopback account service's replies read back with the client's own reply readers.
#include "account_service/account_service.hpp"
#include "account_service/world_link.hpp"

#include "net/account_replies.hpp"
#include "net/fame_replies.hpp"
#include "net/http_client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace qlm::account_service {
namespace {

using testpeer::TestHttpRequest;

// Each test gets its own fixture object and so a fresh sample store. Requests go straight to
// `answer`, without a server or a socket, and a test may change `store` between two posts to set
// up a case.
class AccountServiceTest : public testing::Test {
 protected:
  // Sends the fields through the client's own encoder, so escapes are tested on the way in. Only
  // the body comes back; a test of the status has to build its request itself.
  std::string post(std::string_view path, std::vector<net::FormField> fields) {
    TestHttpRequest request;
    request.method = "POST";
    request.target = std::string(path);
    request.body = net::form_urlencode(fields);
    return answer(store, request).body;
  }
  // The sign-in fields go first. Since `parse_form` keeps the first value of a repeated name, a
  // "guid" or "password" in `more` would have no effect.
  std::vector<net::FormField> tester(std::vector<net::FormField> more = {}) {
    std::vector<net::FormField> fields{{"guid", "tester@zarnhollow.test"}, {"password", "lantern"}};
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
  }

  // The port is an arbitrary one that the character list test looks for again in the server
  // entries.
  AccountStore store = AccountStore::sample(4321);
};

// The body is split before its escapes are decoded, so the "%26" in the password gives "p&w d" and
// no extra field. A name without "=" has an empty value, and "%4", which lacks its second digit,
// stays as written.
TEST(FormParsing, DecodesEscapesAndKeepsTheFirstValue) {
  const Form form = parse_form("guid=a%40b.c&password=p%26w+d&guid=second&empty=&bare&bad=%4");
  EXPECT_EQ(form.at("guid"), "a@b.c");
  EXPECT_EQ(form.at("password"), "p&w d");
  EXPECT_EQ(form.at("empty"), "");
  EXPECT_EQ(form.at("bare"), "");
  EXPECT_EQ(form.at("bad"), "%4");
}

TEST_F(AccountServiceTest, CharacterListNamesTheLocalWorldServer) {
  auto list = net::parse_chars(post("/char/list", tester()));
  ASSERT_TRUE(list.ok()) << list.error().text;
  EXPECT_EQ(list->account_name, "Tester");
  EXPECT_GE(list->account_id, 1);
  // Only the living characters; the fallen ones are graveyard links in the news.
  ASSERT_EQ(list->chars.size(), 3u);
  // The sample gives the tester the ids 1 to 5 in order, of which 2 and 5 have fallen. The list
  // therefore holds 1, 3 and 4, and index 2 is the ranger that wears skin 0x1402.
  EXPECT_EQ(list->chars[0].id, 1);
  EXPECT_EQ(list->chars[2].texture, 0x1402);
  for (const net::CharEntry& c : list->chars) EXPECT_FALSE(c.dead);
  std::vector<int32_t> graves;
  // Other news items give no id here and are passed over, so only the graveyard links are
  // compared.
  for (const net::NewsItem& item : list->news)
    if (const auto id = net::parse_fame_link(item)) graves.push_back(*id);
  EXPECT_EQ(graves, (std::vector<int32_t>{2, 5}));
  // The 2100 comes from the wizard's class record; the living wizard has a fame of only 900.
  EXPECT_EQ(list->class_stats.at(0x030E).best_fame, 2100);
  ASSERT_EQ(list->servers.size(), 3u);
  for (const net::ServerEntry& server : list->servers) {
    EXPECT_EQ(server.dns, "127.0.0.1");
    EXPECT_EQ(server.port, 4321);
  }
  // The load has been written to the reply as text and read back, hence the comparison with a
  // tolerance.
  EXPECT_FLOAT_EQ(list->servers[1].usage, 0.72f);
  EXPECT_TRUE(list->servers[2].admin_only);
  // Also below "/api".
  EXPECT_TRUE(net::parse_chars(post("/api/char/list", tester())).ok());
}

TEST_F(AccountServiceTest, WrongCredentialsGiveAnErrorReply) {
  EXPECT_EQ(net::parse_error_reply(post("/char/list", {{"guid", "tester@zarnhollow.test"}, {"password", "x"}})),
            "Account credentials not valid");
  // A form without any sign-in fields is refused with the same words as a wrong password.
  EXPECT_EQ(net::parse_error_reply(post("/guild/getBoard", {})), "Account credentials not valid");
}

// The steps build on each other: each later count includes the earlier changes, and the password
// changes last because `tester` keeps sending the old one.
TEST_F(AccountServiceTest, AccountChangesShowInTheNextList) {
  EXPECT_TRUE(net::parse_success_reply(post("/char/delete", tester({{"charId", "3"}}))).ok());
  // The wizard is already gone, so deleting it again has to fail.
  EXPECT_FALSE(net::parse_success_reply(post("/char/delete", tester({{"charId", "3"}}))).ok());
  // `sample` sets no skin prices, so the test puts a skin of its own on sale.
  store.skin_prices = {{900, 250}};
  EXPECT_TRUE(net::parse_success_reply(post("/account/purchaseSkin", tester({{"skinType", "900"}}))).ok());
  EXPECT_TRUE(net::parse_success_reply(post("/account/purchaseCharSlot", tester())).ok());
  auto list = net::parse_chars(post("/char/list", tester()));
  ASSERT_TRUE(list.ok());
  // Three living characters less the deleted one.
  EXPECT_EQ(list->chars.size(), 2u);
  EXPECT_EQ(list->owned_skins, (std::vector<uint16_t>{0x1402, 900}));
  // The sample's four slots and the one just bought.
  EXPECT_EQ(list->max_num_chars, 5);
  EXPECT_EQ(list->credits, 1000 - 250 - 100) << "the skin's price, then the slot's";

  EXPECT_TRUE(net::parse_success_reply(post("/account/changePassword", tester({{"newPassword", "new"}}))).ok());
  // The old password no longer signs in, which shows that the change took effect.
  EXPECT_TRUE(net::parse_error_reply(post("/char/list", tester())));
}

// A skin costs the price the game data gives it, which is the price the client shows; one that is
// owned, not for sale or too dear is refused and costs nothing.
TEST_F(AccountServiceTest, SkinsCostThePriceOfTheGameData) {
  // One object for each rule: 0x1400 names its price, 0x1401 has none and gets the default of 300,
  // 0x1402 and 0x1403 carry a mark that keeps them off sale, and 0x0300 is no skin at all, so its
  // cost is ignored.
  const auto prices = read_skin_prices(R"(<Objects>
    <Object type="0x1400" id="Ember Wizard"><Skin/><Cost>600</Cost></Object>
    <Object type="0x1401" id="Plain Knight"><Skin/></Object>
    <Object type="0x1402" id="Shade Ranger"><Skin/><UnlockSpecial/></Object>
    <Object type="0x1403" id="Hidden"><Skin/><NoSkinSelect/><Cost>5</Cost></Object>
    <Object type="0x0300" id="Knight"><Cost>7</Cost></Object>
  </Objects>)");
  ASSERT_TRUE(prices.ok()) << prices.error().text;
  EXPECT_EQ(*prices, (std::map<uint16_t, int32_t>{{0x1400, 600}, {0x1401, 300}}));
  // Elements that are never closed give an error, not an empty price list.
  EXPECT_FALSE(read_skin_prices("<Objects><Object>").ok());

  store.skin_prices = *prices;
  // This refers to the account in the store that `post` changes, so its gold can be read after
  // each purchase.
  Account& account = store.accounts.at("tester@zarnhollow.test");
  // The cases share one account and must run in this order: 1000 - 600 leaves 400, and 400 - 300
  // leaves 100. The tester owns 0x1402 from the start, yet the reply is "not for sale", because
  // the price is looked up before the ownership.
  const struct {
    int32_t skin;
    std::optional<std::string_view> refusal;
    int32_t credits_after;
  } cases[] = {{0x1400, std::nullopt, 400},
               {0x1400, "You own that skin already", 400},
               {0x1402, "That skin is not for sale", 400},
               {0x1401, std::nullopt, 100},
               {0x1401, "You own that skin already", 100}};
  for (const auto& c : cases) {
    // The form carries the skin as a decimal number, so 0x1400 is sent as "5120".
    const std::string reply = post("/account/purchaseSkin", tester({{"skinType", std::to_string(c.skin)}}));
    if (c.refusal) {
      EXPECT_EQ(net::parse_error_reply(reply), std::string(*c.refusal)) << c.skin;
    } else {
      EXPECT_TRUE(net::parse_success_reply(reply).ok()) << c.skin << reply;
    }
    EXPECT_EQ(account.credits, c.credits_after) << c.skin;
  }
  // Without this the purchase would stop at "You own that skin already" and never reach the check
  // of the gold.
  account.owned_skins.clear();
  EXPECT_EQ(net::parse_error_reply(post("/account/purchaseSkin", tester({{"skinType", "5120"}}))),
            "Not enough gold") << "600 with 100 left";
}

TEST_F(AccountServiceTest, GuestsRegisterAndSignIn) {
  const std::string guest = post("/account/guest", {});
  // 6 and 10 are the lengths of the two opening tags, so both positions point at the first
  // character of the text inside.
  const size_t guid_at = guest.find("<GUID>") + 6, password_at = guest.find("<Password>") + 10;
  const std::string guid = guest.substr(guid_at, guest.find("</GUID>") - guid_at);
  const std::string password = guest.substr(password_at, guest.find("</Password>") - password_at);
  EXPECT_TRUE(net::parse_chars(post("/char/list", {{"guid", guid}, {"password", password}})).ok());

  // The guest's own sign-in together with the email, password and name that are to replace it.
  const std::vector<net::FormField> upgrade{{"guid", guid}, {"password", password}, {"newGuid", "new@zarnhollow.test"},
                                            {"newPassword", "pw"}, {"name", "Newcomer"}};
  EXPECT_TRUE(net::parse_success_reply(post("/account/register", upgrade)).ok());
  // The same request again now names an email that is taken. That is the reason given, although
  // the guest's old sign-in has stopped working too, as the next check shows.
  EXPECT_EQ(net::parse_success_reply(post("/account/register", upgrade)).error().text, "Duplicate email");
  EXPECT_TRUE(net::parse_error_reply(post("/char/list", {{"guid", guid}, {"password", password}})));
  EXPECT_TRUE(net::parse_chars(post("/char/list", {{"guid", "new@zarnhollow.test"}, {"password", "pw"}})).ok());
}

TEST_F(AccountServiceTest, FameAndGuildRepliesRead) {
  auto fame = net::parse_fame_list(post("/fame/list", {{"timespan", "week"}}));
  ASSERT_TRUE(fame.ok());
  // Every fallen character, the most famous first.
  ASSERT_EQ(fame->size(), 12u);
  // Neighbours may be equal; only a rise in fame would break the order.
  for (size_t k = 1; k < fame->size(); ++k) EXPECT_GE((*fame)[k - 1].total_fame, (*fame)[k].total_fame);
  auto recent = net::parse_recent_deaths(post("/fame/recent", {{"count", "20"}}));
  ASSERT_TRUE(recent.ok());
  ASSERT_EQ(recent->size(), 12u);
  for (size_t k = 1; k < recent->size(); ++k) EXPECT_LE((*recent)[k - 1].ago, (*recent)[k].ago);
  // Character ids come from one counter for the whole store, so the id alone picks out the
  // tester's fallen ranger.
  const auto ranger = std::find_if(recent->begin(), recent->end(),
                                   [](const net::RecentDeath& d) { return d.character.char_id == 2; });
  ASSERT_NE(ranger, recent->end());
  EXPECT_EQ(ranger->world, "Lanternfall");
  // A memorial needs no sign-in: the ids of the account and the character are enough.
  auto memorial = net::parse_char_fame(
      post("/char/fame", {{"accountId", std::to_string(ranger->character.account_id)}, {"charId", "2"}}));
  ASSERT_TRUE(memorial.ok());
  EXPECT_EQ(memorial->killed_by, "Hollow Wraith");

  auto members = net::parse_guild_members(post("/guild/listMembers", tester()));
  ASSERT_TRUE(members.ok());
  // The sample puts both Tester and Second into the store's guild.
  EXPECT_EQ(members->members.size(), 2u);
  auto potions = net::parse_int_list_reply(post("/account/grabPotions", tester()));
  ASSERT_TRUE(potions.ok());
  EXPECT_EQ(potions->values.size(), 8u);
  EXPECT_EQ(potions->limit, 50);
  // The board comes back as plain text and not as XML, so its angle brackets are not escaped.
  EXPECT_EQ(post("/guild/setBoard", tester({{"board", "New <board>"}})), "New <board>");
  EXPECT_EQ(post("/guild/getBoard", tester()), "New <board>");
}

// A death the world server tells of: the character leaves the list; its memorial tells who
// killed it and what it did, with the same fame as the graveyard, and that fame joins the
// account's; a second report of the same death changes nothing.
TEST_F(AccountServiceTest, ARecordedDeathShowsInTheMemorialTheListAndTheGraveyardAlike) {
  const DeathStats stats{.shots = 31, .shots_that_damage = 12, .monster_kills = 2, .god_kills = 0, .tiles = 87,
                         .minutes_active = 3};
  // The report goes directly to the store, while the checks below read its effect through the form
  // paths.
  ASSERT_TRUE(store.record_death(1, "Goblin Warlord", "Lanternfall", 45, stats));
  // Another killer and a fame of 0 would show up below if this second report overwrote the first.
  EXPECT_FALSE(store.record_death(1, "Lava", "Lanternfall", 0, {}));
  EXPECT_FALSE(store.record_death(999, "Lava", "Lanternfall", 0, {}));
  const Account& account = store.accounts.at("tester@zarnhollow.test");
  EXPECT_EQ(account.fame, 120 + 45);
  // The record stands at level 12 and fame 260; a death at level 5 with 45 fame improves neither.
  EXPECT_EQ(account.class_records.at(0x0300).best_fame, 260) << "the knight's best stays";
  auto memorial = net::parse_char_fame(post("/char/fame", {{"accountId", std::to_string(account.id)}, {"charId", "1"}}));
  ASSERT_TRUE(memorial.ok());
  EXPECT_EQ(memorial->killed_by, "Goblin Warlord");
  EXPECT_EQ(memorial->base_fame, 45);
  EXPECT_EQ(memorial->total_fame, 45);
  EXPECT_EQ(memorial->level, 5);
  std::map<std::string, int64_t> told;
  // Collected in a map, so the order of the entries in the reply does not matter.
  for (const net::FameStat& stat : memorial->stats) told[stat.name] = stat.value;
  // Zeros are told as well: "QuestsCompleted" is there although the stats above do not set it.
  EXPECT_EQ(told, (std::map<std::string, int64_t>{{"Shots", 31},
                                                  {"ShotsThatDamage", 12},
                                                  {"MonsterKills", 2},
                                                  {"GodKills", 0},
                                                  {"QuestsCompleted", 0},
                                                  {"TilesUncovered", 87},
                                                  {"MinutesActive", 3}}));
  EXPECT_TRUE(memorial->bonuses.empty());
  auto list = net::parse_chars(post("/char/list", tester()));
  ASSERT_TRUE(list.ok());
  EXPECT_TRUE(std::none_of(list->chars.begin(), list->chars.end(), [](const auto& c) { return c.id == 1; }));
  EXPECT_EQ(list->fame, 165);
  const auto grave = std::find_if(list->news.begin(), list->news.end(),
                                  [](const net::NewsItem& item) { return item.link == "fame:1"; });
  ASSERT_NE(grave, list->news.end());
  EXPECT_EQ(grave->tag_line, "45 fame, killed by Goblin Warlord");
  auto recent = net::parse_recent_deaths(post("/fame/recent", {{"count", "20"}}));
  ASSERT_TRUE(recent.ok());
  ASSERT_FALSE(recent->empty());
  // The latest of the sample's deaths lies 40 minutes back, so one recorded just now has to lead.
  EXPECT_EQ(recent->front().character.char_id, 1) << "the newest death comes first";
  EXPECT_EQ(recent->front().killer, "Goblin Warlord");
  EXPECT_EQ(recent->front().total_fame, 45);
  // The living have no memorial.
  EXPECT_EQ(net::parse_error_reply(post("/char/fame", {{"accountId", std::to_string(account.id)}, {"charId", "3"}})),
            "Character not found");
}

// The world of the same process plays a character as the list shows it, found by the account
// that greeted, or by its id alone when greetings are not checked.
TEST_F(AccountServiceTest, TheWorldPlaysTheListedCharacterOfTheGreetingAccount) {
  // An empty email matches any account. The other cases fail for one reason each: the character
  // belongs to another account, the id does not exist, or the character has fallen.
  const struct {
    const char* email;
    int32_t char_id;
    bool found;
  } cases[] = {{"tester@zarnhollow.test", 1, true},
               {"", 1, true},
               {"second@zarnhollow.test", 1, false},
               {"tester@zarnhollow.test", 999, false},
               {"tester@zarnhollow.test", 2, false}};  // fallen
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.email) + " " + std::to_string(c.char_id));
    const auto [account, character] = store.character_of(c.email, c.char_id);
    ASSERT_EQ(character != nullptr, c.found);
    // Both pointers are null for a character that was not found, so the checks below must not run.
    if (!c.found) continue;
    const tools::PlayedCharacter played =
        played_character({account->id, account->fame, account->name, account->guild, *character});
    EXPECT_EQ(played.name, "Tester");
    // The character's own fame, which must not be mixed up with the account's 120 below.
    EXPECT_EQ(played.fame, 40);
    EXPECT_EQ(played.skin, 0);
    EXPECT_EQ(played.account_id, store.accounts.at("tester@zarnhollow.test").id);
    EXPECT_EQ(played.account_fame, 120);
    EXPECT_EQ(played.object_type, 0x0300) << "the knight";
    EXPECT_EQ(played.level, 5);
    // Level 5 starts at 2500 experience, and a sample character stands exactly at the start of its
    // level.
    EXPECT_EQ(played.exp, 2500);
    EXPECT_EQ(played.exp_goal, 3600) << "the experience of level 6";
    EXPECT_EQ(played.equipment, (std::vector<int32_t>{0x1000, 0x1050, 0x1041, 0x1060}));
  }
}

// A character the client creates in the world joins the account's list while it has a free slot.
TEST_F(AccountServiceTest, ACreatedCharacterJoinsTheListWhileASlotIsFree) {
  // Three of the tester's four slots are in use, so exactly one more character fits.
  const Character* ranger = store.create_character("tester@zarnhollow.test", 0x0310, 0);
  ASSERT_NE(ranger, nullptr);
  EXPECT_EQ(ranger->level, 1);
  EXPECT_EQ(ranger->equipment, (std::vector<int32_t>{0x1020, -1, -1, -1})) << "the ranger's bow";
  // Copied out because `ranger` points into the account's own list of characters.
  const int32_t id = ranger->id;
  auto list = net::parse_chars(post("/char/list", tester()));
  ASSERT_TRUE(list.ok());
  EXPECT_TRUE(std::any_of(list->chars.begin(), list->chars.end(), [&](const auto& c) { return c.id == id; }));
  // The very same object is found with the email and without it.
  EXPECT_EQ(store.character_of("tester@zarnhollow.test", id).second, store.character_of("", id).second);
  // The two fallen characters take no slot: the count is three living ones and the new ranger.
  EXPECT_EQ(store.create_character("tester@zarnhollow.test", 0x0300, 0), nullptr) << "four of four slots taken";
  EXPECT_EQ(store.create_character("nobody@zarnhollow.test", 0x0300, 0), nullptr);
}

TEST_F(AccountServiceTest, UnknownPathsAndMethodsAreRefused) {
  // Built by hand because `post` returns the body without the status.
  TestHttpRequest request;
  request.method = "POST";
  request.target = "/char/unknown";
  EXPECT_EQ(answer(store, request).status, 404);
  // A known path with the wrong method gives 405, while the unknown path above gives 404 even for
  // a POST.
  request.method = "GET";
  request.target = "/char/list";
  EXPECT_EQ(answer(store, request).status, 405);
}

TEST(AccountServiceOverHttp, AnswersOnLoopback) {
  // No port is named, so the system picks one and `base_url` has to be asked for it. Without an
  // accounts file the service starts from the sample accounts in memory.
  auto service = AccountService::start({.world_port = 4321, .lifetime = std::chrono::seconds(30)});
  ASSERT_TRUE(service.ok());
  const std::array<net::FormField, 2> fields{{{"guid", "second@zarnhollow.test"}, {"password", "ember"}}};
  auto reply = net::http_post_form((*service)->base_url() + "/char/list", net::form_urlencode(fields));
  ASSERT_TRUE(reply.ok()) << reply.error().text;
  auto list = net::parse_chars(*reply);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->account_name, "Second");
  // The server has recorded the one request that came in through its port.
  EXPECT_EQ((*service)->requests().size(), 1u);
}

}  // namespace
}  // namespace qlm::account_service

namespace qlm::account_service {
namespace {

// Needs the project's source folder, because the service reads the real sound files from it at its
// start.
TEST(AccountServiceSounds, ServesTheProjectsSoundsBelowSfxAndMusicOnly) {
  AccountServiceOptions options{.world_port = 4321,
                                .lifetime = std::chrono::seconds(30),
                                .sound_folder = std::filesystem::path(QLM_SOURCE_DIR) / "tools/sounds"};
  auto service = AccountService::start(options);
  ASSERT_TRUE(service.ok()) << service.error().text;
  const std::string base = (*service)->base_url();
  // Paths at the root and below "/api", with files directly in a folder and one level deeper.
  for (const char* path :
       {"/api/sfx/button_click.mp3", "/sfx/monster/default_hit.mp3", "/api/sfx/monster/default_death.mp3",
        "/api/sfx/weapon/bow.mp3", "/api/music/nexus.mp3"}) {
    auto reply = net::http_get(base + path);
    ASSERT_TRUE(reply.ok()) << path << ": " << reply.error().text;
    // The size tells a real sound from a short error text.
    EXPECT_GT(reply->size(), 500u) << path;
  }
  // In turn: an escaped ".." that would lead from one folder to the other, a file outside both
  // folders, a sound without its extension, and a folder instead of a file.
  for (const char* path :
       {"/api/sfx/%2e%2e/music/nexus.mp3", "/api/make_sounds.py", "/api/sfx/button_click", "/api/sfx"})
    EXPECT_FALSE(net::http_get(base + path).ok()) << path;
}

}  // namespace
}  // namespace qlm::account_service
