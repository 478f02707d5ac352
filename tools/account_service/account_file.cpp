#include "account_service/account_file.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/json.hpp"

namespace qlm::account_service {

namespace json = base::json;

namespace {

struct SavedClassRecord {
  uint16_t object_type = 0;
  int32_t best_level = 0;
  int32_t best_fame = 0;
};

struct SavedAccount {
  int32_t id = 0;
  std::string email;
  std::string password_salt;
  std::string password_hash;
  std::string name;
  bool guest = false;
  bool in_guild = true;
  int32_t credits = 0;
  int32_t fame = 0;
  int32_t max_chars = 0;
  std::vector<Character> chars;
  std::vector<uint16_t> owned_skins;
  std::vector<SavedClassRecord> class_records;
  std::vector<int32_t> potions;
};

struct SavedStore {
  int32_t next_account_id = 1;
  int32_t next_char_id = 1;
  uint32_t next_guest = 1;
  std::vector<SavedAccount> accounts;
};

}  // namespace

constexpr auto describe_json(json::Tag<DeathStats>) {
  return json::record("DeathStats", json::required("shots", &DeathStats::shots),
                      json::required("shots_that_damage", &DeathStats::shots_that_damage),
                      json::required("monster_kills", &DeathStats::monster_kills),
                      json::required("god_kills", &DeathStats::god_kills), json::required("tiles", &DeathStats::tiles),
                      json::required("minutes_active", &DeathStats::minutes_active));
}

constexpr auto describe_json(json::Tag<Character>) {
  return json::record("Character", json::required("id", &Character::id),
                      json::required("object_type", &Character::object_type), json::required("level", &Character::level),
                      json::required("exp", &Character::exp), json::required("fame", &Character::fame),
                      json::required("dead", &Character::dead), json::required("equipment", &Character::equipment),
                      json::required("killed_by", &Character::killed_by), json::required("texture", &Character::texture),
                      json::required("grave_title", &Character::grave_title),
                      json::required("died_in", &Character::died_in), json::required("died_at", &Character::died_at),
                      json::required("stats", &Character::stats));
}

namespace {

constexpr auto describe_json(json::Tag<SavedClassRecord>) {
  return json::record("SavedClassRecord", json::required("object_type", &SavedClassRecord::object_type),
                      json::required("best_level", &SavedClassRecord::best_level),
                      json::required("best_fame", &SavedClassRecord::best_fame));
}

constexpr auto describe_json(json::Tag<SavedAccount>) {
  return json::record(
      "SavedAccount", json::required("id", &SavedAccount::id), json::required("email", &SavedAccount::email),
      json::required("password_salt", &SavedAccount::password_salt),
      json::required("password_hash", &SavedAccount::password_hash), json::required("name", &SavedAccount::name),
      json::required("guest", &SavedAccount::guest), json::required("in_guild", &SavedAccount::in_guild),
      json::required("credits", &SavedAccount::credits), json::required("fame", &SavedAccount::fame),
      json::required("max_chars", &SavedAccount::max_chars), json::required("chars", &SavedAccount::chars),
      json::required("owned_skins", &SavedAccount::owned_skins),
      json::required("class_records", &SavedAccount::class_records),
      json::required("potions", &SavedAccount::potions));
}

constexpr auto describe_json(json::Tag<SavedStore>) {
  return json::record("SavedStore", json::required("next_account_id", &SavedStore::next_account_id),
                      json::required("next_char_id", &SavedStore::next_char_id),
                      json::required("next_guest", &SavedStore::next_guest),
                      json::required("accounts", &SavedStore::accounts));
}

SavedAccount saved(const Account& account) {
  SavedAccount out{account.id,     account.email,    account.password_salt, account.password_hash,
                   account.name,   account.guest,    account.in_guild,      account.credits,
                   account.fame,   account.max_chars, account.chars,        account.owned_skins,
                   {},             account.potions};
  for (const auto& [type, record] : account.class_records)
    out.class_records.push_back({type, record.best_level, record.best_fame});
  return out;
}

Account restored(SavedAccount saved) {
  Account account;
  account.id = saved.id;
  account.email = std::move(saved.email);
  account.password_salt = std::move(saved.password_salt);
  account.password_hash = std::move(saved.password_hash);
  account.name = std::move(saved.name);
  account.guest = saved.guest;
  account.in_guild = saved.in_guild;
  account.credits = saved.credits;
  account.fame = saved.fame;
  account.max_chars = saved.max_chars;
  account.chars = std::move(saved.chars);
  account.owned_skins = std::move(saved.owned_skins);
  for (const SavedClassRecord& record : saved.class_records)
    account.class_records[record.object_type] = {record.best_level, record.best_fame};
  account.potions = std::move(saved.potions);
  return account;
}

std::string system_error_text() { return std::strerror(errno); }

}  // namespace

std::string account_file_text(const AccountStore& store) {
  SavedStore out{store.next_account_id, store.next_char_id, store.next_guest, {}};
  for (const auto& [email, account] : store.accounts) out.accounts.push_back(saved(account));
  return json::write(out) + "\n";
}

base::Result<void> read_account_file_text(std::string_view text, AccountStore& store) {
  auto read = json::read<SavedStore>(text);
  if (!read) return base::Error{read.error().text()};
  std::map<std::string, Account> accounts;
  for (SavedAccount& account : read->accounts) {
    const std::string email = account.email;
    if (email.empty() || !accounts.emplace(email, restored(std::move(account))).second)
      return base::Error{"an account without an email, or two with the same one"};
  }
  store.accounts = std::move(accounts);
  store.next_account_id = read->next_account_id;
  store.next_char_id = read->next_char_id;
  store.next_guest = read->next_guest;
  return {};
}

base::Result<void> read_account_file(const std::filesystem::path& file, AccountStore& store) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return base::Error{fmt::format("{}: {}", file.string(), system_error_text())};
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return base::Error{fmt::format("{}: cannot be read", file.string())};
  auto read = read_account_file_text(text, store);
  if (!read) return base::Error{fmt::format("{} is damaged: {}", file.string(), read.error().text)};
  return {};
}

base::Result<void> write_account_file(const std::filesystem::path& file, const AccountStore& store) {
  const std::filesystem::path temporary = file.string() + ".tmp";
  std::error_code error;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // The hashes are for the owner's eyes only.
    std::filesystem::permissions(temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 error);
    const std::string text = account_file_text(store);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out || error) return base::Error{fmt::format("{}: cannot be written", temporary.string())};
  }
  std::filesystem::rename(temporary, file, error);
  if (error) return base::Error{fmt::format("{}: {}", file.string(), error.message())};
  return {};
}

}  // namespace qlm::account_service
