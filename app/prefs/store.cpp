/*
 * Keeps small named text files in a per-user folder and, on top of them, the saved login and guest
 * credentials. A name becomes a path in that folder; reads give the text or nothing, and writes go
 * through a temporary file. Credentials are two lines, the account and the protected password,
 * which is protected before writing and turned back on reading. Writers return nothing, so a
 * failure shows at most in the log.
 */
#include "prefs/store.hpp"

#include "base/log.hpp"
#include "base/platform.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "prefs/password_protection.hpp"
#include "prefs/private_files.hpp"
#include "prefs/text_lines.hpp"

#include <fmt/format.h>

namespace qlm::app {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogTarget = "quillmoor::login::store";

void log_write_failure(const fs::path& path, std::string_view error) {
  base::log(kLogTarget).warn("{}: {}", path.string(), error);
}

// No credentials means deleting the file. If the folder or the protection fails, nothing is
// written and an earlier file stays as it was.
void save_credentials(std::string_view name, const std::optional<Credentials>& credentials) {
  if (!credentials) {
    write_store_file(name, std::nullopt);
    return;
  }
  const auto folder = store_folder();
  if (!folder) return;
  // The key of the protection lives in the store folder, so the folder comes first.
  if (auto made = make_private_folder(*folder); !made) {
    // The path can be dereferenced because it is missing only when the store folder is, and that
    // was just found.
    log_write_failure(*store_file_path(name), made.error().text);
    return;
  }
  auto protected_password = protect_password(*folder, credentials->second);
  if (!protected_password) {
    log_write_failure(*store_file_path(name), protected_password.error().text);
    return;
  }
  write_store_file(name, credentials->first + "\n" + *protected_password + "\n");
}

// The first two lines of a credential file; the second is empty when missing.
std::optional<std::pair<std::string_view, std::string_view>> first_two_lines(std::string_view text) {
  // The returned views point into `text`, which must outlive them.
  const auto lines = split_lines(text);
  if (lines.empty()) return std::nullopt;
  return std::pair{lines[0], lines.size() > 1 ? lines[1] : std::string_view{}};
}

std::string unprotected(std::string_view stored_line) {
  const auto folder = store_folder();
  auto password = folder ? unprotect_password(*folder, stored_line) : std::nullopt;
  // When there is no folder or the line cannot be unprotected, the stored line itself is returned.
  return password ? std::move(*password) : std::string(stored_line);
}

}  // namespace

std::optional<fs::path> store_folder() {
  auto base = base::app_data_folder();
  if (!base) return std::nullopt;
  return *base / "Quillmoor-pc";
}

std::optional<fs::path> store_file_path(std::string_view name) {
  auto folder = store_folder();
  if (!folder) return std::nullopt;
  return *folder / (std::string(name) + ".txt");
}

// A missing folder, an unreadable file and invalid UTF-8 all give none; callers cannot tell them
// apart.
std::optional<std::string> read_store_file(std::string_view name) {
  const auto path = store_file_path(name);
  if (!path) return std::nullopt;
  auto text = read_whole_file(*path);
  if (!text || !base::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

// None deletes the file, while an empty text writes an empty one.
void write_store_file(std::string_view name, std::optional<std::string_view> text) {
  const auto path = store_file_path(name);
  if (!path) return;
  std::error_code ignored;
  if (!text) {
    fs::remove(*path, ignored);
    return;
  }
  // A folder that cannot be made shows up as the failure of the write that follows.
  (void)make_private_folder(path->parent_path());
  // "login.txt" is written as "login.tmp" beside it, so the rename stays within one folder.
  fs::path temporary = *path;
  temporary.replace_extension(".tmp");
  if (auto replaced = replace_private_file(*path, temporary, *text); !replaced) {
    log_write_failure(*path, replaced.error().text);
  }
}

void save_login(const std::optional<Credentials>& login) { save_credentials("login", login); }
void save_guest(const std::optional<Credentials>& guest) { save_credentials("guest", guest); }

std::optional<Credentials> read_saved_login() {
  const auto text = read_store_file("login");
  if (!text) return std::nullopt;
  const auto lines = first_two_lines(*text);
  // Only the account is required; a missing second line is passed on as an empty password line.
  if (!lines || lines->first.empty()) return std::nullopt;
  return Credentials{std::string(lines->first), unprotected(lines->second)};
}

std::optional<Credentials> read_saved_guest() {
  const auto text = read_store_file("guest");
  if (!text) return std::nullopt;
  const auto lines = first_two_lines(*text);
  if (!lines) return std::nullopt;
  const std::string_view guid = base::trim_white_space(lines->first);
  const std::string_view stored = base::trim_white_space(lines->second);
  // Unlike the login, a guest needs both lines, and blanks around them do not count.
  if (guid.empty() || stored.empty()) return std::nullopt;
  return Credentials{std::string(guid), unprotected(stored)};
}

// The first matching line wins, and an empty value is a success. `file_name` serves only the error
// text.
base::Result<std::string> find_key_line(std::string_view text, std::string_view key,
                                        std::string_view file_name) {
  for (std::string_view line : split_lines(text)) {
    // The colon must follow the key directly: for "port", "port: 80" gives "80", while "ports: 1"
    // is passed over.
    if (line.starts_with(key) && line.substr(key.size()).starts_with(':')) {
      return std::string(base::trim_white_space(line.substr(key.size() + 1)));
    }
  }
  return base::Error{fmt::format("{}: no '{}:' line", file_name, key)};
}

}  // namespace qlm::app
