#pragma once
// Checks on the account service's base address made before any credentials are sent to it.

#include <string>
#include <string_view>

namespace qlm::net {

// True when credentials posted below this address would travel unencrypted: the scheme is not
// https and the host is not a loopback one (localhost, 127.0.0.0/8, ::1). An address that does
// not parse counts as unencrypted.
bool credentials_travel_in_clear(std::string_view base_url);

// The address without the user name and password it may carry, for log lines and messages.
// An address without them is returned unchanged.
std::string url_for_display(std::string_view url);

}  // namespace qlm::net
