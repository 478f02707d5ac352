/*
 * Turns the command line, the environment and the known sign-in sources into start-up decisions,
 * without changing any state. check_arguments refuses the whole command line at the first unknown
 * argument and keeps only the two options needed here. The account address is meant to pass
 * through choose_account_base, trim_trailing_slashes and relay_base_for in that order, because a
 * trailing slash would hide the ending the last one looks for.
 */
#include "shell/session_options.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>

#ifndef QLM_DEFAULT_ACCOUNT_URL
#error "QLM_DEFAULT_ACCOUNT_URL must name the built-in account base address"
#endif

namespace qlm::app {
namespace {

struct KnownOption {
  std::string_view name;
  bool takes_value;
};

// A wrong takes_value would either refuse an option's value as unknown or swallow the option after
// it. The array size must equal the number of entries: spare ones would have empty names, and an
// empty argument would then pass as known.
constexpr std::array<KnownOption, 18> kKnownOptions{{
    {"--aim", true},     {"--say", true},       {"--npc", true},         {"--stay", false},
    {"--shot", true},    {"--hold", true},      {"--type", true},        {"--size", true},
    {"--bench", false},  {"--mouse", true},     {"--resume", false},     {"--effect", true},
    {"--account", true}, {"--walk-to", true},   {"--no-update", false},  {"--shot-after", true},
    {"--credentials", true}, {"--mouse-script", true},
}};

const KnownOption* find_option(std::string_view name) {
  const auto it = std::find_if(kKnownOptions.begin(), kKnownOptions.end(),
                               [&](const KnownOption& option) { return option.name == name; });
  return it == kKnownOptions.end() ? nullptr : &*it;
}

}  // namespace

base::Result<SessionOptions> check_arguments(Args args) {
  SessionOptions options;
  for (size_t i = 1; i < args.size(); ++i) {
    const KnownOption* option = find_option(args[i]);
    if (!option) return base::Error{fmt::format("unknown argument {}", args[i])};
    if (!option->takes_value) continue;
    std::optional<std::string> value;
    // Stepping `i` here keeps the value from being looked up as an option. With nothing left,
    // `value` stays unset and still overwrites an earlier one below.
    if (i + 1 < args.size()) value = args[++i];
    if (option->name == "--account") options.account = std::move(value);
    if (option->name == "--credentials") options.credentials = std::move(value);
  }
  return options;
}

bool has_argument(Args args, std::string_view flag) {
  return std::find(args.begin(), args.end(), flag) != args.end();
}

std::string_view built_in_account_base() { return QLM_DEFAULT_ACCOUNT_URL; }

std::string choose_account_base(const std::optional<std::string>& account_option,
                                const std::optional<std::string>& environment_value, std::string_view built_in) {
  if (account_option) return *account_option;
  if (environment_value && base::is_valid_utf8(*environment_value)) return *environment_value;
  return std::string(built_in);
}

std::string_view trim_trailing_slashes(std::string_view address) {
  while (!address.empty() && address.back() == '/') address.remove_suffix(1);
  return address;
}

std::optional<std::string> relay_base_for(std::string_view address) {
  constexpr std::string_view kApi = "/api";
  if (!address.ends_with(kApi)) return std::nullopt;
  const auto relay = [&](std::string_view scheme, std::string_view ws_scheme) -> std::optional<std::string> {
    if (address.size() < scheme.size() + kApi.size() || !address.starts_with(scheme)) return std::nullopt;
    const std::string_view host = address.substr(scheme.size(), address.size() - scheme.size() - kApi.size());
    return fmt::format("{}{}/ws", ws_scheme, host);
  };
  if (auto secure = relay("https://", "wss://")) return secure;
  return relay("http://", "ws://");
}

// A flag behind a true one has no effect, so a caller need not look for the weaker sources once a
// stronger one is found.
SignInBranch choose_sign_in(bool has_resume, bool has_credentials_file, bool has_saved_login, bool has_saved_guest) {
  if (has_resume) return SignInBranch::Resume;
  if (has_credentials_file) return SignInBranch::CredentialsFile;
  if (has_saved_login) return SignInBranch::SavedLogin;
  if (has_saved_guest) return SignInBranch::SavedGuest;
  return SignInBranch::MainMenu;
}

}  // namespace qlm::app
