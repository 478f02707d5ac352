/*
 * Turns an AccountStore into one JSON text and back, and keeps that text in a file. Writing goes
 * account by account through a sink, so the file, the in-memory text and the SHA-256 digest all
 * come from the same bytes. Reading goes piece by piece: AccountFileReader cuts the accounts out
 * of the list as they complete, and what is left, a small frame with the counters, is read last.
 * The Saved types are the shape on disk; saved() and restored() convert between them and the live
 * types. The store passed to a reader is changed once the whole text has proved good.
 */
#include "account_service/account_file.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "base/json.hpp"

namespace qlm::account_service {

namespace json = base::json;

namespace {

// One entry of an account's class_records map, flattened for the file: the map's key becomes
// object_type.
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
  bool in_guild = false;  // files written before guilds had names: in the sample guild
  std::string guild;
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

constexpr auto describe_json(json::Tag<ListedItem>) {
  return json::record("ListedItem", json::required("id", &ListedItem::id),
                      json::required("item", &ListedItem::item), json::required("price", &ListedItem::price),
                      json::required("end_time", &ListedItem::end_time));
}

// "listed" is defaulted where its neighbours are required, so belongings saved without that key
// can still be read.
constexpr auto describe_json(json::Tag<Belongings>) {
  return json::record("Belongings", json::required("inventory", &Belongings::inventory),
                      json::required("health_potions", &Belongings::health_potions),
                      json::required("magic_potions", &Belongings::magic_potions),
                      json::defaulted("listed", &Belongings::listed));
}

constexpr auto describe_json(json::Tag<Character>) {
  return json::record(
      "Character", json::required("id", &Character::id),
      json::required("object_type", &Character::object_type), json::required("level", &Character::level),
      json::required("exp", &Character::exp), json::required("fame", &Character::fame),
      json::required("dead", &Character::dead), json::required("equipment", &Character::equipment),
      json::required("killed_by", &Character::killed_by), json::required("texture", &Character::texture),
      json::required("grave_title", &Character::grave_title), json::required("died_in", &Character::died_in),
      json::required("died_at", &Character::died_at), json::required("stats", &Character::stats),
      json::optional("belongings", &Character::belongings));
}

namespace {

constexpr auto describe_json(json::Tag<SavedClassRecord>) {
  return json::record("SavedClassRecord", json::required("object_type", &SavedClassRecord::object_type),
                      json::required("best_level", &SavedClassRecord::best_level),
                      json::required("best_fame", &SavedClassRecord::best_fame));
}

// Both guild keys matter: "in_guild" is required, while "guild" is defaulted because older files
// lack it. restored() settles what the pair means.
constexpr auto describe_json(json::Tag<SavedAccount>) {
  return json::record(
      "SavedAccount", json::required("id", &SavedAccount::id), json::required("email", &SavedAccount::email),
      json::required("password_salt", &SavedAccount::password_salt),
      json::required("password_hash", &SavedAccount::password_hash),
      json::required("name", &SavedAccount::name), json::required("guest", &SavedAccount::guest),
      json::required("in_guild", &SavedAccount::in_guild), json::defaulted("guild", &SavedAccount::guild),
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

// The initialiser goes by position, so its order must stay that of SavedAccount's fields; two
// neighbours of the same type could be swapped without a compile error. The empty braces hold the
// place of class_records, which the loop below fills.
SavedAccount saved(const Account& account) {
  SavedAccount out{account.id,
                   account.email,
                   account.password_salt,
                   account.password_hash,
                   account.name,
                   account.guest,
                   !account.guild.empty(),
                   account.guild,
                   account.credits,
                   account.fame,
                   account.max_chars,
                   account.chars,
                   account.owned_skins,
                   {},
                   account.potions};
  for (const auto& [type, record] : account.class_records)
    out.class_records.push_back({type, record.best_level, record.best_fame});
  return out;
}

// Takes its argument by value so that the strings and lists can be moved out of it.
Account restored(SavedAccount saved) {
  Account account;
  account.id = saved.id;
  account.email = std::move(saved.email);
  account.password_salt = std::move(saved.password_salt);
  account.password_hash = std::move(saved.password_hash);
  account.name = std::move(saved.name);
  account.guest = saved.guest;
  // An empty guild with in_guild set comes from an older file and becomes the sample guild. A
  // named guild is kept whatever in_guild says, and empty with in_guild false stays without a
  // guild.
  account.guild = saved.guild.empty() && saved.in_guild ? std::string(kSampleGuild) : std::move(saved.guild);
  account.credits = saved.credits;
  account.fame = saved.fame;
  account.max_chars = saved.max_chars;
  account.chars = std::move(saved.chars);
  account.owned_skins = std::move(saved.owned_skins);
  // If an object_type is repeated in the file, the later record replaces the earlier one.
  for (const SavedClassRecord& record : saved.class_records)
    account.class_records[record.object_type] = {record.best_level, record.best_fame};
  account.potions = std::move(saved.potions);
  return account;
}

std::string system_error_text() { return std::strerror(errno); }

// A place in the text: the line from 1, and the bytes of that line before it (as JsonError counts).
struct Place {
  uint32_t line = 1;
  uint32_t column = 0;
};

// Goes through JsonError so that errors found here read the same as those of the JSON reader.
std::string error_at(std::string_view message, Place at) {
  return json::JsonError{std::string(message), at.line, at.column}.text();
}

// Reads an account file as it comes, piece by piece. Each account of the top-level "accounts"
// list is cut out as soon as it is whole and read on its own; the rest (the counters, and the
// list left empty) is kept as a small frame and read as the file's record at the end. Errors
// name the place in the whole text.
class AccountFileReader {
 public:
  // False once an error is found: the rest of the text is not needed.
  bool feed(std::string_view piece) {
    // take() runs before at_ moves on, so inside it at_ is the place of c itself. Checking error_
    // before each character keeps the first error from being overwritten.
    for (const char c : piece) {
      if (error_) return false;
      take(c);
      if (c == '\n') {
        ++at_.line;
        at_.column = 0;
      } else {
        ++at_.column;
      }
    }
    return !error_;
  }

  // Call once, after the last feed(): it moves the collected accounts away. The store is assigned
  // after the last check, so a failed read leaves it as it was.
  base::Result<void> finish(AccountStore& store) {
    if (!error_ && in_list_) {
      // The text ended inside the list. Within an account, the cut-off piece goes to the JSON
      // reader for its error; between accounts there is nothing to hand over, so the message is
      // made here.
      if (element_depth_ > 0)
        read_element();  // the reader tells how it ends too soon
      else
        error_ = error_at("EOF while parsing a list", at_);
    }
    if (error_) return base::Error{*error_};
    auto frame = json::read<SavedStore>(frame_);
    // The frame is shorter than the text by the accounts cut from it, so the reader's place has to
    // be translated back.
    if (!frame) return base::Error{error_at(frame.error().message, place_in_text(frame.error()))};
    // A list that this reader did not recognise (its key written with escapes) is in the frame.
    for (SavedAccount& account : frame->accounts)
      if (!add(std::move(account))) break;
    if (error_) return base::Error{*error_};
    // From here nothing can fail, so the four assignments happen together or not at all.
    store.accounts = std::move(accounts_);
    store.next_account_id = frame->next_account_id;
    store.next_char_id = frame->next_char_id;
    store.next_guest = frame->next_guest;
    return {};
  }

 private:
  // Where the list of accounts was cut from the frame: the frame's length after its "[]", and the
  // place in the text after the list's "]".
  struct Cut {
    size_t frame_end = 0;
    Place text_end;
  };

  // Handles text outside the list: copies it to the frame and follows strings and depth just
  // closely enough to spot the top-level "accounts" list. Whether the frame is valid JSON is left
  // to json::read in finish().
  void take(char c) {
    if (in_list_) return take_in_list(c);
    // The list's "[" is copied here before in_list_ is set, and take_in_list() adds the "]", so
    // the frame holds "[]" where the accounts were.
    frame_ += c;
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
        key_ = std::nullopt;  // a key written with escapes is left to the frame's reader
      } else if (c == '"') {
        in_string_ = false;
        // key_ is empty by now if the string had escapes or ran past 16 characters, which is ample
        // for "accounts". A string value at depth 1 lands here too, but is dropped at the next
        // non-space character unless that is a colon.
        if (key_ && depth_ == 1) after_string_ = std::move(*key_);
        key_ = std::nullopt;
      } else if (key_ && key_->size() < 16) {
        *key_ += c;
      } else {
        key_ = std::nullopt;
      }
      return;
    }
    // Spaces return before value_of_ is cleared, so "accounts" : [ is recognised as well as the
    // compact form.
    if (is_space(c)) return;
    // Must be read before the clear: value_of_ holds for one non-space character, the first after
    // the colon. For "accounts":[ the closing quote fills after_string_, the colon moves it to
    // value_of_, and the bracket finds accounts_value true.
    const bool accounts_value = value_of_ == "accounts";
    value_of_.clear();
    if (c == ':' && depth_ == 1) {
      value_of_ = std::move(after_string_);
      after_string_.clear();
      return;
    }
    after_string_.clear();
    if (c == '"') {
      in_string_ = true;
      key_ = std::string();
    } else if (c == '{' || c == '[') {
      ++depth_;
      // depth_ has just been raised, so 2 means a list directly inside the top-level object; an
      // "accounts" key nested deeper stays in the frame.
      if (c == '[' && accounts_value && depth_ == 2) {
        in_list_ = true;
        expect_ = Expect::first_or_end;
      }
    } else if (c == '}' || c == ']') {
      --depth_;
    }
  }

  // What may follow in the list: after "[" an account or the end, after a comma an account, after
  // an account a comma or the end. A trailing comma as in [{...},] is therefore an error.
  enum class Expect { first_or_end, account, comma_or_end };

  void take_in_list(char c) {
    if (element_depth_ > 0) return take_in_element(c);
    if (is_space(c)) return;
    // An element opening with "[" is also cut out whole; judging whether it is an account is left
    // to read_element().
    if ((c == '{' || c == '[') && expect_ != Expect::comma_or_end) {
      element_start_ = at_;
      element_depth_ = 1;
      element_.assign(1, c);
    } else if (c == ',' && expect_ == Expect::comma_or_end) {
      expect_ = Expect::account;
    } else if (c == ']' && expect_ != Expect::account) {
      in_list_ = false;
      // Undoes the step that take() counted for the opening bracket, so later keys are seen at
      // depth 1 again.
      --depth_;
      frame_ += ']';
      // at_ is still the place of the "]" itself, hence the + 1 to get the place after it.
      cuts_.push_back({frame_.size(), {at_.line, at_.column + 1}});
    } else {
      error_ = error_at(expect_ == Expect::comma_or_end ? "expected `,` or `]`" : "expected an account", at_);
    }
  }

  // Brackets count only outside strings, so a name such as "a}b" does not end the account early.
  // The kinds of bracket are not matched here; the JSON reader sees the whole element.
  void take_in_element(char c) {
    element_ += c;
    if (element_in_string_) {
      if (element_escaped_)
        element_escaped_ = false;
      else if (c == '\\')
        element_escaped_ = true;
      else if (c == '"')
        element_in_string_ = false;
      return;
    }
    if (c == '"') {
      element_in_string_ = true;
    } else if (c == '{' || c == '[') {
      ++element_depth_;
    } else if ((c == '}' || c == ']') && --element_depth_ == 0) {
      read_element();
      element_.clear();
      // clear() alone would keep the capacity, and one large account would hold its memory for the
      // rest of the read.
      element_.shrink_to_fit();
      expect_ = Expect::comma_or_end;
    }
  }

  void read_element() {
    auto account = json::read<SavedAccount>(element_);
    if (!account) {
      const json::JsonError& e = account.error();
      const Place at = e.line == 1 ? Place{element_start_.line, element_start_.column + e.column}
                                   : Place{element_start_.line + e.line - 1, e.column};
      error_ = error_at(e.message, at);
      return;
    }
    add(std::move(*account));
  }

  bool add(SavedAccount account) {
    // Copied first because the account is moved away while the copy serves as the map's key.
    // emplace() inserts nothing when the email is already there, which is how duplicates are
    // found.
    const std::string email = account.email;
    if (email.empty() || !accounts_.emplace(email, restored(std::move(account))).second) {
      error_ = "an account without an email, or two with the same one";
      return false;
    }
    return true;
  }

  // The place in the whole text of a place in the frame.
  Place place_in_text(const json::JsonError& error) const {
    // Turns the line and column into a byte offset in the frame: past line - 1 newlines, then
    // column bytes further.
    size_t offset = 0;
    for (uint32_t line = 1; line < error.line && offset < frame_.size(); ++offset)
      if (frame_[offset] == '\n') ++line;
    offset += error.column;
    const Cut* before = nullptr;
    // Cuts are stored in the order they were met, so the last match is the nearest one before the
    // error. There can be several if the "accounts" key is repeated.
    for (const Cut& cut : cuts_)
      if (cut.frame_end <= offset) before = &cut;
    // Up to the first cut, the frame and the text are identical.
    if (!before) return {error.line, error.column};
    Place at = before->text_end;
    for (size_t k = before->frame_end; k < offset && k < frame_.size(); ++k) {
      if (frame_[k] == '\n') {
        ++at.line;
        at.column = 0;
      } else {
        ++at.column;
      }
    }
    return at;
  }

  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  Place at_;
  std::optional<std::string> error_;
  std::map<std::string, Account> accounts_;
  // Outside the list: the frame, and what tells where the list begins.
  std::string frame_;
  // Filled when a list closes; place_in_text() reads it.
  std::vector<Cut> cuts_;
  int depth_ = 0;
  bool in_string_ = false, escaped_ = false;
  std::optional<std::string> key_;  // the string being read, while it may still be a key
  std::string after_string_;        // the string just read at the top level
  std::string value_of_;            // the key whose value comes next
  // Inside the list.
  bool in_list_ = false;
  Expect expect_ = Expect::first_or_end;
  std::string element_;
  Place element_start_;
  // Above 0 while inside an account; 0 between accounts.
  int element_depth_ = 0;
  bool element_in_string_ = false, element_escaped_ = false;
};

}  // namespace

// Holds the JSON of one account at a time. The views given to the sink point into short-lived
// strings, so a sink must use or copy them before it returns.
void write_account_file_text(const AccountStore& store, const std::function<void(std::string_view)>& sink) {
  // The frame as the writer gives it, with the accounts written one by one into its empty list.
  const std::string frame =
      json::write(SavedStore{store.next_account_id, store.next_char_id, store.next_guest, {}});
  // "accounts" is the last field that SavedStore describes and the others are numbers, so the last
  // "[]" is the empty list. The text is split between its brackets, and a field added after it
  // must not be able to write "[]".
  const size_t list = frame.rfind("[]");
  sink(std::string_view(frame).substr(0, list + 1));
  bool first = true;
  for (const auto& [email, account] : store.accounts) {
    if (!first) sink(",");
    first = false;
    sink(json::write(saved(account)));
  }
  sink(std::string_view(frame).substr(list + 1));
  sink("\n");
}

std::string account_file_text(const AccountStore& store) {
  std::string text;
  write_account_file_text(store, [&](std::string_view piece) { text += piece; });
  return text;
}

// Hashes the pieces as they are written, without building the whole text. It equals the SHA-256 of
// the file that write_account_file() makes of the same store, final newline included.
std::array<unsigned char, 32> account_file_digest(const AccountStore& store) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::array<unsigned char, 32> digest{};
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
    std::abort();  // no SHA-256 at all
  write_account_file_text(
      store, [&](std::string_view piece) { EVP_DigestUpdate(context.get(), piece.data(), piece.size()); });
  EVP_DigestFinal_ex(context.get(), digest.data(), nullptr);
  return digest;
}

base::Result<void> read_account_file_text(std::string_view text, AccountStore& store) {
  AccountFileReader reader;
  // The result can be ignored because finish() reports an error that feed() found.
  reader.feed(text);
  return reader.finish(store);
}

base::Result<void> read_account_file(const std::filesystem::path& file, AccountStore& store) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return base::Error{fmt::format("{}: {}", file.string(), system_error_text())};
  AccountFileReader reader;
  std::vector<char> piece(64 * 1024);
  // The last read usually comes up short and ends the loop, but its bytes are fed first: 100,000
  // bytes arrive as 65,536 and then 34,464. An empty file feeds nothing, and finish() fails on the
  // empty frame.
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (!reader.feed(std::string_view(piece.data(), static_cast<size_t>(in.gcount())))) break;
  }
  // Checked before finish(), so that a failing disk is not reported as a damaged file.
  if (in.bad()) return base::Error{fmt::format("{}: cannot be read", file.string())};
  auto read = reader.finish(store);
  if (!read) return base::Error{fmt::format("{} is damaged: {}", file.string(), read.error().text)};
  return {};
}

// Writes a temporary file beside the target and renames it over the target at the end, so a
// failure while writing leaves the previous file in place. Being in the same folder keeps the
// rename within one file system.
base::Result<void> write_account_file(const std::filesystem::path& file, const AccountStore& store) {
  const std::filesystem::path temporary = file.string() + ".tmp";
  std::error_code error;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return base::Error{fmt::format("{}: {}", temporary.string(), system_error_text())};
    // The hashes are for the owner's eyes only.
    std::filesystem::permissions(
        temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
    write_account_file_text(store, [&](std::string_view piece) {
      if (out) out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
    // Closing flushes what is still buffered, so a full disk may show only now; the check has to
    // come after it. The same check covers a failure to set the permissions.
    out.close();
    if (!out || error) {
      std::filesystem::remove(temporary, error);
      return base::Error{fmt::format("{}: cannot be written", temporary.string())};
    }
  }
  std::filesystem::rename(temporary, file, error);
  if (error) return base::Error{fmt::format("{}: {}", file.string(), error.message())};
  return {};
}

}  // namespace qlm::account_service
