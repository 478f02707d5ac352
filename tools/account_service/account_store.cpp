/*
 * Keeps the accounts with their characters, the guild boards and the skin prices in memory, and
 * makes the changes that purchases, new characters and deaths bring. `sample` fills a store
 * through `add_account`, which stores a salted hash that `sign_in` later checks a password
 * against. Characters of all accounts take their ids from one counter, so a lookup can go by the
 * id alone. Lookups return pointers into the store itself, which hold only while the entries stay
 * in place. Nothing here takes a lock: callers on several threads have to hold one around each
 * call and for as long as they use its pointers.
 */
#include "account_service/account_store.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>

#include "data/element.hpp"
#include "testpeer/character_levels.hpp"

namespace qlm::account_service {

namespace {

using testpeer::experience_at_level;

constexpr uint16_t kKnight = 0x0300, kWizard = 0x030E, kRanger = 0x0310, kLightbearer = 0x0320;
constexpr int64_t kHour = 3600, kDay = 86400;

// The experience is the least that the level needs, such as 2500 for level 5, so level and
// experience always agree. Fields not set here keep their defaults.
Character living(int32_t id, uint16_t type, int32_t level, int32_t fame, std::vector<int32_t> equipment) {
  Character c;
  c.id = id;
  c.object_type = type;
  c.level = level;
  c.exp = experience_at_level(level);
  c.fame = fame;
  c.equipment = std::move(equipment);
  return c;
}

// A made-up past life that matches a level and a fame.
DeathStats past_life(int32_t level, int32_t fame) {
  // Whole-number divisions throughout. Level 12 with 80 fame gives 480 + 40 = 520 shots, 300 + 26
  // = 326 that damage, 38 monster kills, 2 god kills, 3600 tiles and 72 minutes. The shots that
  // damage cannot exceed the shots, as both of their parts are smaller.
  return {.shots = 40 * level + fame / 2,
          .shots_that_damage = 25 * level + fame / 3,
          .monster_kills = 3 * level + fame / 40,
          .god_kills = level / 5,
          .tiles = 300 * level,
          .minutes_active = 6 * level};
}

Character fallen(int32_t id, uint16_t type, int32_t level, int32_t fame, std::vector<int32_t> equipment,
                 std::string killed_by, std::string title, std::string world, int64_t ago) {
  Character c = living(id, type, level, fame, std::move(equipment));
  c.dead = true;
  c.killed_by = std::move(killed_by);
  c.grave_title = std::move(title);
  c.died_in = std::move(world);
  // Counted back from now, so the sample's deaths are equally recent whenever the store is made.
  c.died_at = unix_now() - ago;
  c.stats = past_life(level, fame);
  return c;
}

// An account keeps its salt and hash but not this count, so hashes made with another count would
// stop matching.
constexpr int kHashRounds = 10000;

std::string hex(const unsigned char* bytes, size_t size) {
  std::string out;
  for (size_t k = 0; k < size; ++k) out += fmt::format("{:02x}", bytes[k]);
  return out;
}

// The salt goes in as its hex text, not as the raw bytes. Setting and checking a password both
// come through here, so they agree on that. The result is 64 hex digits.
std::string password_hash(const std::string& salt, const std::string& password) {
  std::array<unsigned char, 32> hash{};
  PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                    int(salt.size()), kHashRounds, EVP_sha256(), int(hash.size()), hash.data());
  return hex(hash.data(), hash.size());
}

std::string class_name(uint16_t type) {
  switch (type) {
    case kKnight: return "Knight";
    case kWizard: return "Wizard";
    case kRanger: return "Ranger";
    case kLightbearer: return "Lightbearer";
    default: return "Adventurer";
  }
}

// The weapon a new character of a class starts with.
int32_t first_weapon(uint16_t type) {
  // Wizards, Lightbearers and any unknown class start with the wand.
  switch (type) {
    case kKnight: return 0x1000;  // Iron Sword
    case kRanger: return 0x1020;  // Ash Bow
    default: return 0x1010;       // Oak Wand
  }
}

}  // namespace

int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The order of the additions matters: ids are handed out one after another, so the tester's
// characters get the first five, and moving one would change the ids after it.
AccountStore AccountStore::sample(uint16_t world_port) {
  AccountStore store;
  Account& tester = store.add_account("tester@zarnhollow.test", "lantern", "Tester");
  tester.fame = 120;
  tester.guild = store.guild.name;
  // Three of the five characters below are alive, which leaves one slot free.
  tester.max_chars = 4;
  tester.owned_skins = {0x1402};
  tester.class_records = {
      {kKnight, {12, 260}}, {kRanger, {14, 460}}, {kWizard, {20, 2100}}, {kLightbearer, {3, 10}}};
  tester.chars.push_back(living(store.next_char_id++, kKnight, 5, 40, {0x1000, 0x1050, 0x1041, 0x1060}));
  tester.chars.push_back(fallen(store.next_char_id++, kRanger, 12, 80, {0x1020, -1, 0x1042, -1},
                                "Hollow Wraith", "Ranger, level 12", "Lanternfall", 2 * kDay + 5 * kHour));
  tester.chars.push_back(living(store.next_char_id++, kWizard, 20, 900, {0x1011, 0x1030, 0x1040, -1}));
  Character shade = living(store.next_char_id++, kRanger, 8, 120, {0x1020, 0x1031, -1, -1});
  shade.texture = 0x1402;
  tester.chars.push_back(shade);
  tester.chars.push_back(fallen(store.next_char_id++, kLightbearer, 3, 10, {0x1032, -1, -1, -1},
                                "Marsh Lurker", "Lightbearer, level 3", "Emberdeep", 3 * kHour));
  store.add_account("second@zarnhollow.test", "ember", "Second").guild = store.guild.name;

  // Other players whose fallen characters make up the legends.
  struct Legend {
    const char* name;
    uint16_t type;
    int32_t level, fame;
    const char* killer;
    int64_t ago;
  };
  const Legend legends[] = {
      {"Aldric", kKnight, 20, 5120, "Lord of the Hollow", 40 * 60},
      {"Brenna", kRanger, 20, 4380, "Ember Drake", 5 * kHour},
      {"Corvin", kWizard, 20, 3910, "", 9 * kHour},
      {"Dessa", kLightbearer, 19, 2750, "Bog Witch", kDay + kHour},
      {"Eamon", kKnight, 17, 1980, "Hollow Wraith", 3 * kDay},
      {"Fionn", kWizard, 15, 1240, "Stone Sentinel", 4 * kDay},
      {"Greer", kRanger, 14, 880, "Marsh Lurker", 6 * kDay},
      {"Hollis", kKnight, 11, 560, "Ember Drake", 9 * kDay},
      {"Isolde", kWizard, 9, 310, "Bog Witch", 12 * kDay},
      {"Jarrah", kRanger, 7, 150, "Marsh Lurker", 20 * kDay},
  };
  // The index varies the sample: the weapon runs through 0x1000, 0x1010 and 0x1020 whatever the
  // class, so k = 4 gets 0x1010, and the two worlds take turns.
  for (size_t k = 0; k < std::size(legends); ++k) {
    const Legend& l = legends[k];
    Account& account = store.add_account(std::string(l.name) + "@zarnhollow.test",
                                         "hall-of-fame-" + std::to_string(k), l.name);
    account.chars.push_back(fallen(store.next_char_id++, l.type, l.level, l.fame,
                                   {0x1000 + static_cast<int32_t>(k % 3) * 0x10, 0x1050, -1, 0x1061},
                                   l.killer, "", k % 2 == 0 ? "Lanternfall" : "Emberdeep", l.ago));
  }

  // All three entries lead to the same local port; they differ in name, load, label and the last
  // flag, which marks a server for admins only.
  store.servers.push_back({"Lanternfall", "127.0.0.1", world_port, 0.25f, "", false});
  store.servers.push_back({"Emberdeep", "127.0.0.1", world_port, 0.72f, "(72%)", false});
  store.servers.push_back({"Proving Grounds", "127.0.0.1", world_port, 1.0f, "", true});
  return store;
}

bool password_matches(const Account& account, const std::string& password) {
  const std::string hash = password_hash(account.password_salt, password);
  // The sizes are compared first because CRYPTO_memcmp reads that many bytes from both sides. Its
  // running time does not depend on where the hashes differ.
  return hash.size() == account.password_hash.size() &&
         CRYPTO_memcmp(hash.data(), account.password_hash.data(), hash.size()) == 0;
}

// A new salt is drawn each time, so the same password set twice gives two different hashes. Salt
// and hash must be replaced together.
void set_password(Account& account, const std::string& password) {
  std::array<unsigned char, 16> salt{};
  if (RAND_bytes(salt.data(), int(salt.size())) != 1) std::abort();  // no randomness: nothing is safe
  account.password_salt = hex(salt.data(), salt.size());
  account.password_hash = password_hash(account.password_salt, password);
}

Account& AccountStore::add_account(std::string email, const std::string& password, std::string name) {
  Account account;
  account.id = next_account_id++;
  // Copied and not moved, because `email` is still needed as the key below.
  account.email = email;
  set_password(account, password);
  account.name = std::move(name);
  // An account already kept under this email is replaced, so a caller that must not lose one has
  // to look first.
  return accounts[email] = std::move(account);
}

Account* AccountStore::sign_in(const std::string& email, const std::string& password) {
  const auto it = accounts.find(email);
  // An unknown email and a wrong password give the same null, so the caller cannot tell them
  // apart.
  if (it == accounts.end() || !password_matches(it->second, password)) return nullptr;
  return &it->second;
}

// Finds the fallen as well as the living, unlike `character_of`.
const Character* AccountStore::find_character(int32_t account_id, int32_t char_id) const {
  for (const auto& [email, account] : accounts) {
    if (account.id != account_id) continue;
    for (const Character& character : account.chars)
      if (character.id == char_id) return &character;
  }
  return nullptr;
}

std::pair<const Account*, const Character*> AccountStore::character_of(const std::string& email,
                                                                      int32_t char_id) const {
  for (const auto& [key, account] : accounts) {
    // An empty email skips no account, and the id then decides alone.
    if (!email.empty() && key != email) continue;
    for (const Character& character : account.chars)
      if (character.id == char_id && !character.dead) return {&account, &character};
  }
  return {nullptr, nullptr};
}

const Character* AccountStore::create_character(const std::string& email, uint16_t type, int32_t texture) {
  const auto it = accounts.find(email);
  if (it == accounts.end()) return nullptr;
  Account& account = it->second;
  // The fallen stay in the list for their graves but take no slot.
  const auto playing = std::count_if(account.chars.begin(), account.chars.end(), [](const Character& c) { return !c.dead; });
  if (playing >= account.max_chars) return nullptr;
  // The id is drawn only after the slot check, so a refused request uses none up.
  Character c = living(next_char_id++, type, 1, 0, {first_weapon(type), -1, -1, -1});
  c.texture = texture;
  account.chars.push_back(std::move(c));
  return &account.chars.back();
}

bool AccountStore::record_death(int32_t char_id, const std::string& killed_by, const std::string& world,
                                int32_t fame, const DeathStats& stats) {
  for (auto& [email, account] : accounts) {
    for (Character& character : account.chars) {
      // Skipping the dead makes a repeated report end in false, before its fame could be added a
      // second time.
      if (character.id != char_id || character.dead) continue;
      character.dead = true;
      character.killed_by = killed_by;
      character.grave_title = class_name(character.object_type) + ", level " + std::to_string(character.level);
      character.died_in = world;
      character.died_at = unix_now();
      // The fame told at the death replaces the character's own and is added to the account's: 120
      // and 45 give 165.
      character.fame = fame;
      character.stats = stats;
      account.fame += fame;
      // The first death in a class creates its record here. Level and fame are raised separately,
      // so the two bests may come from different characters.
      ClassRecord& record = account.class_records[character.object_type];
      record.best_level = std::max(record.best_level, character.level);
      record.best_fame = std::max(record.best_fame, fame);
      return true;
    }
  }
  return false;
}

std::string& AccountStore::board_of(const std::string& guild_name) {
  // Any name but the store's own guild gets an entry in `founded_boards` when first asked for,
  // even if the caller only reads it.
  return guild_name == guild.name ? guild.board : founded_boards[guild_name];
}

// Returns the reason for a refusal, or nothing when the skin was bought. All checks come before
// the first change, so a refusal leaves the account as it was.
std::optional<std::string> AccountStore::buy_skin(Account& account, int32_t skin) const {
  // The range is checked before the cast, which would otherwise turn 0x11400 into the valid skin
  // 0x1400.
  const auto price = skin < 0 || skin > 0xFFFF ? skin_prices.end() : skin_prices.find(uint16_t(skin));
  if (price == skin_prices.end()) return "That skin is not for sale";
  if (std::find(account.owned_skins.begin(), account.owned_skins.end(), price->first) != account.owned_skins.end())
    return "You own that skin already";
  // Gold equal to the price is enough and leaves 0.
  if (account.credits < price->second) return "Not enough gold";
  account.credits -= price->second;
  account.owned_skins.push_back(price->first);
  return std::nullopt;
}

base::Result<std::map<uint16_t, int32_t>> read_skin_prices(std::string_view classes_xml) {
  auto objects = data::parse_xml_children(classes_xml, "Object");
  if (!objects) return objects.take_error();
  std::map<uint16_t, int32_t> prices;
  for (const data::Element& object : *objects) {
    if (!object.has_child("Skin") || object.has_child("NoSkinSelect") || object.has_child("UnlockSpecial")) continue;
    const int32_t type = object.attr_int("type", -1);
    // A missing type reads as -1 and is skipped here together with values that do not fit 16 bits.
    if (type < 0 || type > 0xFFFF) continue;
    // A skin without a cost is sold for 300, and a type listed twice keeps its last price.
    prices[uint16_t(type)] = object.child_int("Cost", 300);
  }
  return prices;
}

}  // namespace qlm::account_service
