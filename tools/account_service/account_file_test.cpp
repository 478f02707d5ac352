// The local account service keeps its accounts in a file: a service started again on the same
// file knows them, passwords are kept only as salted hashes, and a damaged file stops the start
// with the reason and is left as it was.
#include "account_service/account_file.hpp"
#include "account_service/account_service.hpp"

#include "net/account_replies.hpp"
#include "net/http_client.hpp"
#include "testpeer/temp_folder.hpp"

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

}  // namespace
}  // namespace qlm::account_service
