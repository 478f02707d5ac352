/*
 * Checks how form fields are encoded, which account URLs would expose credentials, and how user
 * info is cut from a URL for display, each against literal expected results.
 */
#include <gtest/gtest.h>

#include "net/account_address.hpp"
#include "net/http_client.hpp"

using namespace qlm::net;

TEST(FormEncoding, EscapesEveryByteOutsideTheUnreservedSet) {
  const FormField board[] = {{"name", "a b+c"}, {"board", "x&y=z"}};
  EXPECT_EQ(form_urlencode(board), "name=a+b%2Bc&board=x%26y%3Dz");
  EXPECT_EQ(form_urlencode({}), "");
  const FormField empty_value[] = {{"guid", ""}};
  EXPECT_EQ(form_urlencode(empty_value), "guid=");
  std::string out;
  // The é is two bytes in UTF-8 and each is escaped by itself, giving %C3%A9.
  form_escape("AZaz09-._~ é/%\n", out);
  EXPECT_EQ(out, "AZaz09-._~+%C3%A9%2F%25%0A");
}

TEST(AccountAddress, WarnsWhereCredentialsWouldTravelInTheClear) {
  // Plain http passes only for loopback hosts. Text that is no URL counts as in the clear, and
  // localhost must be the whole host, not its beginning.
  struct Case {
    const char* url;
    bool in_clear;
  } cases[] = {
      {"https://play.example.com/api", false}, {"HTTPS://play.example.com", false},
      {"http://play.example.com/api", true},   {"http://127.0.0.1:8080/api", false},
      {"http://127.8.9.1", false},             {"http://localhost:80", false},
      {"http://LocalHost", false},             {"http://[::1]:8080", false},
      {"http://10.0.0.1", true},               {"not an address", true},
      {"http://localhost.example.com", true},
  };
  for (const auto& c : cases) EXPECT_EQ(credentials_travel_in_clear(c.url), c.in_clear) << c.url;
}

TEST(AccountAddress, DisplayFormDropsTheUserInfo) {
  EXPECT_EQ(url_for_display("https://user:pw@host:8443/api?q=a@b"), "https://host:8443/api?q=a@b");
  // The last @ before the path ends the user info, so a@b goes as a whole.
  EXPECT_EQ(url_for_display("http://a@b@host/x"), "http://host/x");
  EXPECT_EQ(url_for_display("https://host/api/a@b"), "https://host/api/a@b");
  EXPECT_EQ(url_for_display("no scheme@host"), "no scheme@host");
}
