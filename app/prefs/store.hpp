#pragma once
// The per-user store: the files "settings", "login" and "guest" (each with ".txt") in the folder
// "Quillmoor-pc" under the application-data folder. Reads fail silently (absent); writes go
// through a temporary file with the extension ".tmp" that is renamed over the file, and their
// failures are logged under quillmoor::login::store, never returned. The folder is private to
// the user (0700) and so are its files (0600). Saved passwords are never written in the clear.

#include "base/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qlm::app {

// An account name (an email, or a guest account's GUID) and its password.
using Credentials = std::pair<std::string, std::string>;

// The store folder, or none when the application-data folder cannot be determined.
std::optional<std::filesystem::path> store_folder();

// The path of the store's file `name` ("settings" gives ".../Quillmoor-pc/settings.txt").
std::optional<std::filesystem::path> store_file_path(std::string_view name);

// The whole text of the file; none when it is missing, unreadable or not valid UTF-8.
std::optional<std::string> read_store_file(std::string_view name);

// Replaces the file with `text`, or deletes it when `text` is none (a failed delete is silent).
void write_store_file(std::string_view name, std::optional<std::string_view> text);

// Writes the saved sign-in (email line, protected password line), or deletes it with none.
void save_login(const std::optional<Credentials>& login);
// Writes the saved guest account (GUID line, protected password line), or deletes it with none.
void save_guest(const std::optional<Credentials>& guest);

// The saved sign-in: the email as stored and the password; none without a non-empty first line.
std::optional<Credentials> read_saved_login();
// The saved guest account, both lines trimmed; none unless both are non-empty.
std::optional<Credentials> read_saved_guest();

// The value of the first line of `text` that starts with `key` immediately followed by ":" (the
// rest of the line, trimmed), or the error "{file_name}: no '{key}:' line".
base::Result<std::string> find_key_line(std::string_view text, std::string_view key,
                                        std::string_view file_name);

}  // namespace qlm::app
