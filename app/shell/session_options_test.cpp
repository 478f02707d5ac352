/*
 * Pins down the start-up decisions with tables of inputs and expected results: which arguments are
 * accepted, which account address wins, which relay follows from it and which sign-in is chosen.
 * The argument tests go through argv, which supplies the program path; the other tests call the
 * functions with plain values and need no set-up.
 */
#include "shell/session_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qlm::app {
namespace {

using Strings = std::vector<std::string>;

// check_arguments starts at index 1, so without a program path in front the first argument of a
// case would go unchecked.
Strings argv(Strings rest) {
  rest.insert(rest.begin(), "/opt/zarnhollow/zarnhollow");
  return rest;
}

TEST(CheckArguments, ReadsAccountAndCredentialsByTheirLastOccurrence) {
  struct Case {
    Strings args;
    std::optional<std::string> account, credentials;
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt, std::nullopt},
      {{"--account", "https://a/api"}, "https://a/api", std::nullopt},
      {{"--account", "one", "--account", "two"}, "two", std::nullopt},
      // Given last without a value, the option ends up unset.
      {{"--account", "one", "--account"}, std::nullopt, std::nullopt},
      {{"--account", ""}, "", std::nullopt},
      {{"--credentials", "c.txt", "--stay"}, std::nullopt, "c.txt"},
      // A value is consumed unseen, even when it looks like an option.
      {{"--say", "--account", "--credentials", "x"}, std::nullopt, "x"},
      {{"--account", "--no-update"}, "--no-update", std::nullopt},
      {{"--bench", "--resume", "--no-update", "--stay", "--size", "800x600"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const Strings args = argv(c.args);
    auto options = check_arguments(args);
    // An assertion rather than an expectation, because the lines below read the value, which a
    // failed result does not have.
    ASSERT_TRUE(options.ok()) << args.size();
    EXPECT_EQ(options->account, c.account);
    EXPECT_EQ(options->credentials, c.credentials);
  }
}

// Names are matched exactly, so a different case is refused. "extra" is refused because "--stay"
// takes no value, which leaves the word to be looked up as an option of its own.
TEST(CheckArguments, RefusesAnythingThatIsNoOption) {
  const std::vector<std::pair<Strings, std::string>> cases = {
      {{"--Account", "x"}, "unknown argument --Account"},
      {{"--stay", "extra"}, "unknown argument extra"},
      {{"--bench", "--verbose"}, "unknown argument --verbose"},
      {{"-h"}, "unknown argument -h"},
  };
  for (const auto& [rest, text] : cases) {
    const Strings args = argv(rest);
    auto options = check_arguments(args);
    ASSERT_FALSE(options.ok());
    EXPECT_EQ(options.error().text, text);
  }
}

// Here "--stay" is the value of "--say". The check passes over it unseen, while has_argument
// compares it like any other argument and finds it.
TEST(CheckArguments, FlagSearchLooksAtValuesToo) {
  const Strings args = argv({"--say", "--stay"});
  EXPECT_TRUE(check_arguments(args).ok());
  EXPECT_TRUE(has_argument(args, "--stay"));
  EXPECT_FALSE(has_argument(args, "--no-update"));
}

// The first checks pass their own built-in address, so they hold whatever address the build was
// given. The last two look at the build's real one, which needs this scheme and ending for
// relay_base_for to give a secure relay.
TEST(AccountBase, OptionThenEnvironmentThenBuiltIn) {
  const std::string built_in = "https://built.in/api";
  EXPECT_EQ(choose_account_base("https://opt/api", "https://env/api", built_in), "https://opt/api");
  EXPECT_EQ(choose_account_base(std::nullopt, "https://env/api", built_in), "https://env/api");
  EXPECT_EQ(choose_account_base(std::nullopt, "", built_in), "");
  // The bytes 0xFF and 0xFE never occur in valid UTF-8, so this value is passed over, unlike the
  // empty one above.
  EXPECT_EQ(choose_account_base(std::nullopt, std::string("\xff\xfe"), built_in), built_in);
  EXPECT_EQ(choose_account_base(std::nullopt, std::nullopt, built_in), built_in);
  EXPECT_TRUE(built_in_account_base().starts_with("https://"));
  EXPECT_TRUE(built_in_account_base().ends_with("/api"));
}

TEST(RelayBase, FollowsTheSchemeAndTheApiEnding) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://game.example/api", "wss://game.example/ws"},
      {"http://127.0.0.1:8080/api", "ws://127.0.0.1:8080/ws"},
      {"https://game.example/api///", "wss://game.example/ws"},
      {"HTTPS://game.example/api", std::nullopt},
      {"https://game.example/API", std::nullopt},
      {"https://game.example/apix", std::nullopt},
      {"https://game.example", std::nullopt},
      {"ftp://game.example/api", std::nullopt},
      {"http:///api", "ws:///ws"},     // 11 bytes
      {"https:///api", "wss:///ws"},   // 12 bytes
      {"https://api", std::nullopt},   // 11 bytes ending "/api"
      {"http://api", std::nullopt},    // 10 bytes ending "/api"
      {"", std::nullopt},
  };
  // Trimmed first, as the start-up does it; otherwise the case with three trailing slashes would
  // give no relay.
  for (const auto& [address, relay] : cases)
    EXPECT_EQ(relay_base_for(trim_trailing_slashes(address)), relay) << address;
}

// The address made of slashes alone runs the loop down to an empty view, where it must stop before
// looking at a last character.
TEST(RelayBase, TrimsEveryTrailingSlash) {
  EXPECT_EQ(trim_trailing_slashes("https://a/api///"), "https://a/api");
  EXPECT_EQ(trim_trailing_slashes("///"), "");
  EXPECT_EQ(trim_trailing_slashes("https://a/api"), "https://a/api");
}

// Each row turns off the flag that won in the row before, so every step shows the next source
// winning over all those still set.
TEST(SignInBranch, TakesTheFirstThatApplies) {
  EXPECT_EQ(choose_sign_in(true, true, true, true), SignInBranch::Resume);
  EXPECT_EQ(choose_sign_in(false, true, true, true), SignInBranch::CredentialsFile);
  EXPECT_EQ(choose_sign_in(false, false, true, true), SignInBranch::SavedLogin);
  EXPECT_EQ(choose_sign_in(false, false, false, true), SignInBranch::SavedGuest);
  EXPECT_EQ(choose_sign_in(false, false, false, false), SignInBranch::MainMenu);
}

}  // namespace
}  // namespace qlm::app
