#pragma once
// Runs every account-service reply reader over one text and checks what must hold whatever the
// text is; shared by the fuzz target and the fixed-seed random test. A broken rule traps.

#include <string>
#include <string_view>

#include "net/account_replies.hpp"
#include "net/fame_replies.hpp"

namespace qlm::net {

inline void require(bool condition) {
  if (!condition) __builtin_trap();
}

template <class R>
void require_error_text(const R& result, const std::string& text) {
  require(!result && result.error().text == text);
}

inline void check_reply_readers(std::string_view reply) {
  const auto error = parse_error_reply(reply);
  const auto success = parse_success_reply(reply);
  const auto chars = parse_chars(reply);
  const auto fame = parse_char_fame(reply);
  const auto list = parse_fame_list(reply);
  const auto deaths = parse_recent_deaths(reply);
  const auto guild = parse_guild_members(reply);
  const auto potions = parse_int_list_reply(reply);
  if (error) {
    // The root Error's text is every reader's error.
    require_error_text(success, *error);
    require_error_text(chars, *error);
    require_error_text(fame, *error);
    require_error_text(list, *error);
    require_error_text(deaths, *error);
    require_error_text(guild, *error);
    require_error_text(potions, *error);
    return;
  }
  // Readers without a root of their own fail exactly when the text is not a document.
  require(fame.ok() == list.ok() && list.ok() == deaths.ok() && deaths.ok() == guild.ok() && guild.ok() == potions.ok());
  if (success) require_error_text(chars, "expected <Chars>, got <Success>");
  if (chars) {
    require(!success && success.error().text == "unexpected answer");
    require(fame.ok());
    for (const auto& item : chars->news) (void)parse_fame_link(item);
  }
  if (potions) require(potions->values.size() <= 8 && !potions->values.empty());
}

}  // namespace qlm::net
