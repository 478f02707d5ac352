#pragma once
// Protection of the passwords in the saved sign-in and guest files, bound to this user on this
// machine. On Windows it is the system's per-user data protection, written as Base64. Elsewhere
// it is AES-256-GCM under a random key kept in the store folder (file "store.key", mode 0600),
// written as "aes256gcm:" and the Base64 of nonce, cipher text and tag.

#include "base/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

// The protected line for a password. `store_folder` must exist; the key is made on first use.
base::Result<std::string> protect_password(const std::filesystem::path& store_folder,
                                           std::string_view password);

// The password behind a protected line, or none when the line is not one this user can
// unprotect into UTF-8 text (then the line is an older clear-text password).
std::optional<std::string> unprotect_password(const std::filesystem::path& store_folder,
                                              std::string_view line);

}  // namespace qlm::app
