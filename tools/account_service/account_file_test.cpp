// The local account service keeps its accounts in a file: a service started again on the same
// file knows them, passwords are kept only as salted hashes, and a damaged file stops the start
// with the reason and is left as it was.
#include "account_service/account_file.hpp"
#include "account_service/account_service.hpp"

#include "net/account_replies.hpp"
#include "net/http_client.hpp"
#include "testpeer/temp_folder.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qlm::account_service {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string post(const AccountService& service, const std::string& path, std::vector<net::FormField> fields) {
  auto reply = net::http_post_form(service.base_url() + path, net::form_urlencode(fields));
  return reply ? *reply : "transport failure: " + reply.error().text;
}

AccountServiceOptions options_for(const fs::path& file) {
  return {.world_port = 4321, .lifetime = 30s, .account_file = file};
}

TEST(AccountFile, ARestartedServiceKnowsTheAccountsCharactersAndPasswordsOfTheOneBefore) {
  testpeer::TempFolder folder;
  const fs::path file = folder / "accounts.json";
  int32_t created_id = 0;
  {
    auto first = AccountService::start(options_for(file));
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_TRUE(fs::exists(file)) << "the sample accounts are written at once";
    EXPECT_FALSE(net::parse_error_reply(post(**first, "/account/register",
                                             {{"newGuid", "wanderer@zarnhollow.test"},
                                              {"newPassword", "secret-pass"},
                                              {"name", "Wanderer"}})));
    const auto created = (*first)->create_character("wanderer@zarnhollow.test", 0x030E, 5120);
    ASSERT_TRUE(created);
    created_id = created->character.id;
    EXPECT_FALSE(net::parse_error_reply(post(**first, "/account/changePassword",
                                             {{"guid", "tester@zarnhollow.test"},
                                              {"password", "lantern"},
                                              {"newPassword", "new-lantern"}})));
  }
  const std::string saved = read_text(file);
  EXPECT_THAT(saved, HasSubstr("wanderer@zarnhollow.test"));
  for (const char* password : {"secret-pass", "new-lantern", "ember"})
    EXPECT_THAT(saved, ::testing::Not(HasSubstr(password))) << "never in the clear";
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
#ifndef _WIN32  // Windows keeps no owner/group/other bits; the per-user folder guards it there
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif

  auto second = AccountService::start(options_for(file));
  ASSERT_TRUE(second) << second.error().text;
  auto list = net::parse_chars(post(**second, "/char/list",
                                    {{"guid", "wanderer@zarnhollow.test"}, {"password", "secret-pass"}}));
  ASSERT_TRUE(list.ok()) << list.error().text;
  EXPECT_EQ(list->account_name, "Wanderer");
  ASSERT_EQ(list->chars.size(), 1u);
  EXPECT_EQ(list->chars[0].id, created_id);
  EXPECT_EQ(list->chars[0].texture, 5120) << "the skin it was made with";
  EXPECT_TRUE(net::parse_chars(post(**second, "/char/list",
                                    {{"guid", "tester@zarnhollow.test"}, {"password", "new-lantern"}}))
                  .ok());
  EXPECT_EQ(net::parse_error_reply(post(**second, "/char/list",
                                        {{"guid", "tester@zarnhollow.test"}, {"password", "lantern"}})),
            "Account credentials not valid");
  // New ids go on from where the first service left off.
  const auto next = (*second)->create_character("wanderer@zarnhollow.test", 0x0300, 0);
  ASSERT_TRUE(next);
  EXPECT_GT(next->character.id, created_id);
}

TEST(AccountFile, ADamagedFileIsAClearErrorAndStaysAsItWas) {
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"cut short", R"({"next_account_id":3,"next_char_id":1,"next_guest":1,"accounts":[{"id":1)", "EOF"},
      {"not an account file", R"({"hello":1})", "missing field `next_account_id`"},
      {"empty", "", "EOF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testpeer::TempFolder folder;
    const fs::path file = folder / "accounts.json";
    std::ofstream(file, std::ios::binary) << c.text;
    auto service = AccountService::start(options_for(file));
    ASSERT_FALSE(service);
    EXPECT_THAT(service.error().text, HasSubstr(file.string() + " is damaged"));
    EXPECT_THAT(service.error().text, HasSubstr(c.reason));
    EXPECT_EQ(read_text(file), c.text);
  }
  // Two accounts of one email are refused too.
  AccountStore store = AccountStore::sample(1);
  std::string text = account_file_text(store);
  const auto first = text.find("{\"id\":1,");
  const auto second = text.find("{\"id\":2,");
  ASSERT_NE(second, std::string::npos);
  text.insert(second, text.substr(first, second - first));
  AccountStore read = store;
  EXPECT_FALSE(read_account_file_text(text, read));
  EXPECT_EQ(account_file_text(read), account_file_text(store)) << "nothing of the damaged text is taken";
}

// A change that cannot be written is answered with an error and not made: the account is not
// there to sign in to, here or after a restart, and the slot was not sold.
TEST(AccountFile, AChangeThatCannotBeSavedIsAnErrorAndIsNotMade) {
  testpeer::TempFolder folder;
  const fs::path file = folder / "accounts.json";
  auto service = AccountService::start(options_for(file));
  ASSERT_TRUE(service) << service.error().text;
  // A folder where the new file is written first: the write fails, also for root.
  fs::create_directory(file.string() + ".tmp");
  const std::vector<net::FormField> wanderer = {
      {"newGuid", "wanderer@zarnhollow.test"}, {"newPassword", "secret-pass"}, {"name", "Wanderer"}};
  const std::vector<net::FormField> tester = {{"guid", "tester@zarnhollow.test"}, {"password", "lantern"}};
  const auto error = net::parse_error_reply(post(**service, "/account/register", wanderer));
  ASSERT_TRUE(error);
  EXPECT_THAT(*error, HasSubstr("could not be saved"));
  EXPECT_EQ(net::parse_error_reply(post(**service, "/char/list",
                                        {{"guid", "wanderer@zarnhollow.test"}, {"password", "secret-pass"}})),
            "Account credentials not valid");
  EXPECT_TRUE(net::parse_error_reply(post(**service, "/account/purchaseCharSlot", tester)));
  auto list = net::parse_chars(post(**service, "/char/list", tester));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->max_num_chars, 4) << "no slot sold";
  EXPECT_EQ(list->credits, 1000) << "no gold taken";

  fs::remove(file.string() + ".tmp");
  EXPECT_FALSE(net::parse_error_reply(post(**service, "/account/register", wanderer)));
  service->reset();
  auto again = AccountService::start(options_for(file));
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_TRUE(net::parse_chars(post(**again, "/char/list",
                                    {{"guid", "wanderer@zarnhollow.test"}, {"password", "secret-pass"}}))
                  .ok());
}

// Two services on one file would each write their accounts over the other's: the second is
// refused at its start, and the file is the first's until it stops.
TEST(AccountFile, ASecondServiceOnTheSameFileIsRefusedAtItsStart) {
  testpeer::TempFolder folder;
  const fs::path file = folder / "accounts.json";
  auto first = AccountService::start(options_for(file));
  ASSERT_TRUE(first) << first.error().text;
  const std::string text = read_text(file);
  auto second = AccountService::start(options_for(file));
  ASSERT_FALSE(second);
  EXPECT_THAT(second.error().text, HasSubstr(file.string() + " is in use by another account service"));
  EXPECT_EQ(read_text(file), text);
  first->reset();
  EXPECT_TRUE(AccountService::start(options_for(file))) << "free again once the first has stopped";
}

// The file is read one account at a time, in any layout the JSON allows: errors name their place
// in the whole text, and a file of an earlier version (without the newer fields) still reads.
TEST(AccountFile, AFileIsReadAccountByAccountAndItsErrorsNameTheirPlace) {
  const AccountStore sample = AccountStore::sample(1);
  std::string laid_out = account_file_text(sample);
  for (size_t at = laid_out.find(",{\"id\":"); at != std::string::npos;
       at = laid_out.find(",{\"id\":", at + 3))
    laid_out.insert(at + 1, "\n  ");
  AccountStore read;
  ASSERT_TRUE(read_account_file_text(laid_out, read));
  EXPECT_EQ(account_file_text(read), account_file_text(sample));

  std::string unnamed = laid_out;  // the second account's email is a number
  const size_t second_email = unnamed.find("\"email\":", unnamed.find("\n"));
  unnamed.replace(second_email, 8, "\"email\":5,\"x\":");
  const auto wrong = read_account_file_text(unnamed, read);
  ASSERT_FALSE(wrong);
  EXPECT_THAT(wrong.error().text,
              HasSubstr(fmt::format("at line 2 column {}", second_email - unnamed.find("\n") - 1 + 9)));
  const auto trailing = read_account_file_text(account_file_text(sample) + "x", read);
  ASSERT_FALSE(trailing);
  EXPECT_THAT(trailing.error().text, HasSubstr("trailing characters at line 2 column 1"));

  // Before guilds had names and characters their bags.
  const std::string earlier =
      R"({"next_account_id":2,"next_char_id":2,"next_guest":1,"accounts":[{"id":1,)"
      R"("email":"old@zarnhollow.test","password_salt":"00","password_hash":"00","name":"Old",)"
      R"("guest":false,"in_guild":true,"credits":5,"fame":6,"max_chars":2,"chars":[{"id":1,)"
      R"("object_type":768,"level":2,"exp":400,"fame":3,"dead":false,"equipment":[4096],)"
      R"("killed_by":"","texture":0,"grave_title":"","died_in":"","died_at":0,"stats":)"
      R"({"shots":0,"shots_that_damage":0,"monster_kills":0,"god_kills":0,"tiles":0,)"
      R"("minutes_active":0}}],"owned_skins":[],"class_records":[],"potions":[]}]})";
  ASSERT_TRUE(read_account_file_text(earlier, read));
  const Account& old = read.accounts.at("old@zarnhollow.test");
  EXPECT_EQ(old.guild, kSampleGuild);
  EXPECT_FALSE(old.chars.at(0).belongings) << "the world's starting bag";
}

}  // namespace
}  // namespace qlm::account_service
