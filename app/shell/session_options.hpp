#pragma once
// The pure decisions of the session start-up: the command-line check, the account service's
// base address, the WebSocket relay derived from it and which sign-in runs. No I/O here.

#include "base/result.hpp"
#include "client/hooks.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

// The session options this start-up reads itself; the test hooks read theirs elsewhere.
struct SessionOptions {
  std::optional<std::string> account;
  std::optional<std::string> credentials;
};

// Walks the arguments after the program name. A value-taking option consumes the next argument
// unseen; a later `--account` or `--credentials` replaces an earlier one, and one given last
// without a value leaves the option unset. Anything that is no option: "unknown argument {}".
base::Result<SessionOptions> check_arguments(Args args);

// True when some argument (program path and option values included) is exactly `flag`.
bool has_argument(Args args, std::string_view flag);

// The built-in account base address of this build.
std::string_view built_in_account_base();

// `--account`, else QLM_ACCOUNT (when set and valid UTF-8; empty counts), else the built-in one.
std::string choose_account_base(const std::optional<std::string>& account_option,
                                const std::optional<std::string>& environment_value,
                                std::string_view built_in = built_in_account_base());

// The address without any trailing "/".
std::string_view trim_trailing_slashes(std::string_view address);

// The WebSocket relay base of a trimmed address ending "/api": "wss://{host}/ws" for https,
// "ws://{host}/ws" for http (exact, case-sensitive); none otherwise (plain TCP).
std::optional<std::string> relay_base_for(std::string_view trimmed_address);

// Which of the sign-in branches runs at the end of the start-up, in this order of preference.
enum class SignInBranch { Resume, CredentialsFile, SavedLogin, SavedGuest, MainMenu };

SignInBranch choose_sign_in(bool has_resume, bool has_credentials_file, bool has_saved_login, bool has_saved_guest);

}  // namespace qlm::app
