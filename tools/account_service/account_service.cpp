/*
 * Answers form posts about accounts, characters, fame and guilds from an in-memory store, and
 * serves sound files read at the start. A request's path picks a handler from one table, and for
 * signed-in requests the handler runs once email and password match. The HTTP server's callback
 * and the direct calls of AccountService share one state object, whose mutex guards the store.
 * With an account file set, a change counts once it is written: the old store is copied first and
 * put back if the write fails. Start takes the file's lock, loads the accounts and sounds, and
 * starts the server last.
 */
#include "account_service/account_service.hpp"

#include "account_service/account_file.hpp"
#include "update/folder_lock.hpp"

#include <charconv>
#include <cstdio>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <system_error>
#include <utility>

namespace qlm::account_service {
namespace {

using testpeer::TestHttpRequest;
using testpeer::TestHttpResponse;

// Gives -1 for a character that is no hex digit, which form_unescape tests before it combines two
// digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one form name or value: "a%2Bb+c" becomes "a+b c", as 2 * 16 + 11 is 43, the code of
// '+'. A '%' without two hex digits after it, as in "5%" or "%zz", is kept as it stands.
std::string form_unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Text from users goes through here before it enters a reply. An apostrophe passes unchanged,
// which is enough because the replies put their attributes in double quotes.
std::string xml_escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The whole value must be a number that fits: "12" gives 12, while "12a", an empty value, one
// beyond 32 bits and a missing field all give nullopt.
std::optional<int32_t> form_int(const Form& form, std::string_view name) {
  const auto it = form.find(name);
  if (it == form.end()) return std::nullopt;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), value);
  // from_chars stops at the first character it cannot use and still reports success, so the end is
  // compared too.
  if (error != std::errc() || end != it->second.data() + it->second.size()) return std::nullopt;
  return value;
}

// A missing field and an empty one look the same to the caller, so a handler that needs a value
// checks for empty.
std::string field(const Form& form, std::string_view name) {
  const auto it = form.find(name);
  return it == form.end() ? std::string() : it->second;
}

// The body must be finished XML, with user text already escaped, since nothing is escaped here.
TestHttpResponse xml(std::string body, int status = 200) {
  return {status, {{"Content-Type", "application/xml"}}, std::move(body)};
}
// A refusal travels with status 200 and its reason in the body; the 404 and 405 replies are made
// in answer instead.
TestHttpResponse error(std::string_view text) { return xml(fmt::format("<Error>{}</Error>", xml_escape(text))); }
TestHttpResponse success() { return xml("<Success/>"); }

constexpr std::string_view kNoGuild = "You are not in a guild";
// The board is sent as plain text, so unlike the XML replies it is not escaped.
TestHttpResponse board_reply(std::string board) {
  return TestHttpResponse{200, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(board)};
}

// {4096, 5} becomes "4096,5", and an empty list an empty string.
std::string join(const std::vector<int32_t>& values) { return fmt::format("{}", fmt::join(values, ",")); }

// The living characters are the ones to play; the fallen ones are in the news as graveyard links.
std::string chars_reply(const AccountStore& store, const Account& account) {
  // nextCharId is the counter of the whole store, not of this account, while maxNumChars is the
  // account's own limit.
  std::string out =
      fmt::format("<Chars nextCharId=\"{}\" maxNumChars=\"{}\">", store.next_char_id, account.max_chars);
  for (const Character& c : account.chars) {
    if (c.dead) continue;
    out += fmt::format(
        "<Char "
        "id=\"{}\"><ObjectType>{}</ObjectType><Level>{}</Level><Exp>{}</Exp><CurrentFame>{}</CurrentFame>"
        "<Equipment>{}</Equipment><Dead>false</Dead><Tex1>0</Tex1><Tex2>0</Tex2><Texture>{}</Texture></Char>",
        c.id, c.object_type, c.level, c.exp, c.fame, join(c.equipment), c.texture);
  }
  // Built ahead because the class records go inside the Stats element, after the account's fame.
  std::string class_stats;
  for (const auto& [type, record] : account.class_records) {
    class_stats += fmt::format(
        "<ClassStats objectType=\"{}\"><BestLevel>{}</BestLevel><BestFame>{}</BestFame></ClassStats>", type,
        record.best_level, record.best_fame);
  }
  // The slot price of 100 shown here is the amount /account/purchaseCharSlot takes; the two must
  // be changed together.
  out += fmt::format(
      "<Account><AccountId>{}</AccountId><Name>{}</Name><Credits>{}</Credits>"
      "<NextCharSlotPrice>100</NextCharSlotPrice><NextCharSlotCurrency>0</NextCharSlotCurrency>"
      "<Stats><Fame>{}</Fame>{}</Stats></Account>",
      account.id, xml_escape(account.name), account.credits, account.fame, class_stats);
  // join takes a vector, so the owned skins are copied into one, in the order the account keeps
  // them.
  std::vector<int32_t> skins(account.owned_skins.begin(), account.owned_skins.end());
  out += fmt::format("<OwnedSkins>{}</OwnedSkins>", join(skins));
  out +=
      "<News><Item><Icon>info</Icon><Title>Welcome to Zarnhollow</Title><TagLine>A local test "
      "service</TagLine>"
      "<Link>https://zarnhollow.test/news</Link><Date>1765843200</Date></Item>";
  // A second pass takes the characters the first one left out. Each one's link holds its id, as in
  // "fame:7", and its date is the stored time of death.
  for (const Character& c : account.chars) {
    if (!c.dead) continue;
    out += fmt::format(
        "<Item><Icon>fame</Icon><Title>{}</Title><TagLine>{} fame, killed by {}</TagLine>"
        "<Link>fame:{}</Link><Date>{}</Date></Item>",
        xml_escape(c.grave_title), c.fame, xml_escape(c.killed_by), c.id, c.died_at);
  }
  out += "</News><Servers>";
  for (const WorldServer& s : store.servers) {
    out += fmt::format(
        "<Server><Name>{}</Name><DNS>{}</DNS><Port>{}</Port><Usage>{}</Usage><UsageText>{}</UsageText>"
        "<AdminOnly>{}</AdminOnly></Server>",
        xml_escape(s.name), xml_escape(s.host), s.port, s.usage, xml_escape(s.usage_text),
        s.admin_only ? "true" : "false");
  }
  return out + "</Servers></Chars>";
}

// The columns that both fame lists share. /fame/list asks for the equipment and /fame/recent does
// not.
std::string fame_row(const Account& account, const Character& c, bool with_equipment) {
  std::string out = fmt::format(
      "<Name>{}</Name><ObjectType>{}</ObjectType><Tex1>0</Tex1><Tex2>0</Tex2>"
      "<Texture>{}</Texture><TotalFame>{}</TotalFame>",
      xml_escape(account.name), c.object_type, c.texture, c.fame);
  if (with_equipment) out += fmt::format("<Equipment>{}</Equipment>", join(c.equipment));
  return out;
}

// Every fallen character with its account, in the order `before` puts them.
using FallenRow = std::pair<const Account*, const Character*>;
// The rows point into the store, so they are good only until the store next changes. The handlers
// use them up within one request, before the mutex is released.
std::vector<FallenRow> fallen_rows(const AccountStore& store,
                                   bool (*before)(const FallenRow&, const FallenRow&)) {
  std::vector<FallenRow> rows;
  for (const auto& [email, account] : store.accounts)
    for (const Character& c : account.chars)
      if (c.dead) rows.emplace_back(&account, &c);
  // A stable sort keeps rows that tie, such as two characters of equal fame, in the order of the
  // accounts, so the same store gives the same list.
  std::stable_sort(rows.begin(), rows.end(), before);
  return rows;
}

using Handler = std::function<TestHttpResponse(AccountStore&, const Form&)>;

// The handlers that act for a signed-in account.
Handler for_account(std::function<TestHttpResponse(AccountStore&, Account&, const Form&)> act) {
  // The handler owns `act`, since the table it goes into outlives the call that made it.
  return [act = std::move(act)](AccountStore& store, const Form& form) {
    // Guests sign in the same way, with their made-up guid in place of an email. The account is
    // changed in place, so what `act` does to it is what gets saved.
    Account* account = store.sign_in(field(form, "guid"), field(form, "password"));
    if (!account) return error("Account credentials not valid");
    return act(store, *account, form);
  };
}

// Built at the first request and kept from then on. Its keys are paths without "/api", and
// std::less<> lets answer look one up by string_view without making a string. A handler that
// changes nothing may also be named in changes_accounts, which spares the copy of the store.
const std::map<std::string, Handler, std::less<>>& handlers() {
  static const std::map<std::string, Handler, std::less<>> table = {
      {"/char/list", for_account([](AccountStore& store, Account& account, const Form&) {
         return xml(chars_reply(store, account));
       })},
      {"/char/delete", for_account([](AccountStore&, Account& account, const Form& form) {
         // Without a readable charId the test below matches no character, so the request ends as
         // "Character not found" and nothing is erased.
         const std::optional<int32_t> id = form_int(form, "charId");
         const auto it = std::find_if(account.chars.begin(), account.chars.end(),
                                      [&](const Character& c) { return id && c.id == *id; });
         if (it == account.chars.end()) return error("Character not found");
         account.chars.erase(it);
         return success();
       })},
      {"/char/fame", [](AccountStore& store, const Form& form) {
         // This request needs no sign-in, just the two ids. A missing or unreadable id is looked
         // up as 0.
         const Character* c = store.find_character(form_int(form, "accountId").value_or(0),
                                                   form_int(form, "charId").value_or(0));
         // A living character is reported as not found, because there is no final record to show
         // yet.
         if (!c || !c->dead) return error("Character not found");
         // No bonuses are earned in the local world: the total is the character's own fame.
         const DeathStats& stats = c->stats;
         return xml(fmt::format("<Fame><Char id=\"{}\"><ObjectType>{}</ObjectType><Level>{}</Level></Char>"
                                "<BaseFame>{}</BaseFame><TotalFame>{}</TotalFame><Shots>{}</Shots>"
                                "<ShotsThatDamage>{}</ShotsThatDamage><MonsterKills>{}</MonsterKills>"
                                "<GodKills>{}</GodKills><QuestsCompleted>0</QuestsCompleted>"
                                "<TilesUncovered>{}</TilesUncovered><MinutesActive>{}</MinutesActive>"
                                "<KilledBy>{}</KilledBy></Fame>",
                                c->id, c->object_type, c->level, c->fame, c->fame, stats.shots,
                                stats.shots_that_damage, stats.monster_kills, stats.god_kills, stats.tiles,
                                stats.minutes_active, xml_escape(c->killed_by)));
       }},
      {"/account/register", [](AccountStore& store, const Form& form) {
         // Every check comes before add_account, so a refused registration leaves the store as it
         // was.
         const std::string email = field(form, "newGuid"), password = field(form, "newPassword");
         if (email.find('@') == std::string::npos) return error("Invalid email");
         if (store.accounts.contains(email)) return error("Duplicate email");
         const std::string name = field(form, "name");
         // The limit is 10 bytes, not letters: in UTF-8, five letters of two bytes each already
         // fill it.
         if (name.empty() || name.size() > 10) return error("Invalid name");
         Account& account = store.add_account(email, password, name);
         // Upgrading a guest keeps its characters.
         const auto guest = store.accounts.find(field(form, "guid"));
         // The old account must be a guest and its password must match. Otherwise the registration
         // still succeeds, but takes over no characters.
         if (guest != store.accounts.end() && guest->second.guest &&
             password_matches(guest->second, field(form, "password"))) {
           // The characters are moved out before the erase that destroys their old account. They
           // keep their ids; the guest's other values, such as its credits, are not carried over.
           account.chars = std::move(guest->second.chars);
           store.accounts.erase(guest);
         }
         return success();
       }},
      {"/account/guest", [](AccountStore& store, const Form&) {
         // The guid and the password use the same number, so the counter goes up in the second
         // line. With next_guest at 1 they are "guest-00000001" and "guest-password-1", and the
         // next guest gets 2.
         const std::string guid = fmt::format("guest-{:08x}", store.next_guest);
         const std::string password = fmt::format("guest-password-{}", store.next_guest++);
         store.add_account(guid, password, "Guest").guest = true;
         return xml(fmt::format("<Guest><GUID>{}</GUID><Password>{}</Password></Guest>", guid, password));
       }},
      {"/account/changePassword", for_account([](AccountStore&, Account& account, const Form& form) {
         // The old password has been checked by for_account at this point, so just the new one is
         // looked at.
         const std::string password = field(form, "newPassword");
         if (password.empty()) return error("Invalid password");
         set_password(account, password);
         return success();
       })},
      {"/account/purchaseSkin", for_account([](AccountStore& store, Account& account, const Form& form) {
         const std::optional<int32_t> skin = form_int(form, "skinType");
         if (!skin) return error("Invalid skin");
         // buy_skin gives the reason when it refuses, and nullopt when the skin was bought.
         if (const std::optional<std::string> refusal = store.buy_skin(account, *skin)) return error(*refusal);
         return success();
       })},
      {"/account/purchaseCharSlot", for_account([](AccountStore&, Account& account, const Form&) {
         // An account with 1000 credits and 4 slots ends with 900 and 5; one with 99 credits is
         // refused before either value changes.
         if (account.credits < 100) return error("Not enough gold");
         account.credits -= 100;
         ++account.max_chars;
         return success();
       })},
      {"/account/grabPotions", for_account([](AccountStore&, Account& account, const Form&) {
         return xml(fmt::format("<Potions>{},50</Potions>", join(account.potions)));
       })},
      {"/fame/list",
       [](AccountStore& store, const Form& form) {
         // The timespan is echoed in the reply and does not narrow the list, which holds the
         // fallen characters of all accounts.
         std::string out = fmt::format("<FameList timespan=\"{}\">", xml_escape(field(form, "timespan")));
         const auto most_fame = [](const FallenRow& a, const FallenRow& b) {
           return a.second->fame > b.second->fame;
         };
         for (const auto& [account, c] : fallen_rows(store, most_fame))
           out += fmt::format("<FameListElem accountId=\"{}\" charId=\"{}\">{}</FameListElem>", account->id,
                              c->id, fame_row(*account, *c, true));
         return xml(out + "</FameList>");
       }},
      {"/fame/recent",
       [](AccountStore& store, const Form&) {
         std::string out = "<RecentDeaths>";
         const auto latest = [](const FallenRow& a, const FallenRow& b) {
           return a.second->died_at > b.second->died_at;
         };
         // Read once, so that the ages in one reply are measured from the same moment. With now at
         // 1000, a death at 940 was 60 seconds ago; one at 1010, after the clock was set back,
         // counts as 0.
         const int64_t now = unix_now();
         for (const auto& [account, c] : fallen_rows(store, latest))
           out += fmt::format(
               "<Death accountId=\"{}\" charId=\"{}\">{}<Level>{}</Level><Killer>{}</Killer>"
               "<World>{}</World><Ago>{}</Ago></Death>",
               account->id, c->id, fame_row(*account, *c, false), c->level, xml_escape(c->killed_by),
               xml_escape(c->died_in), std::max<int64_t>(0, now - c->died_at));
         return xml(out + "</RecentDeaths>");
       }},
      // The board travels as the whole reply text.
      {"/guild/getBoard", for_account([](AccountStore& store, Account& account, const Form&) {
         // An empty guild name is how an account without a guild is stored.
         if (account.guild.empty()) return error(kNoGuild);
         return board_reply(store.board_of(account.guild));
       })},
      {"/guild/setBoard", for_account([](AccountStore& store, Account& account, const Form& form) {
         if (account.guild.empty()) return error(kNoGuild);
         // The assignment yields the stored board, which is sent back as the confirmation. A
         // missing field clears the board. Boards are not part of the account file, so this change
         // lives in memory and causes no write.
         return board_reply(store.board_of(account.guild) = field(form, "board"));
       })},
      {"/guild/listMembers", for_account([](AccountStore& store, Account& own, const Form&) {
         if (own.guild.empty()) return error(kNoGuild);
         std::string out = fmt::format("<Guild name=\"{}\">", xml_escape(own.guild));
         // The first member met in the order of the accounts is given rank 40, and those after it
         // 0. Guests are passed over.
         int32_t rank = 40;
         for (const auto& [email, account] : store.accounts) {
           if (account.guest || account.guild != own.guild) continue;
           out += fmt::format(
               "<Member><Name>{}</Name><Rank>{}</Rank><Fame>{}</Fame><LastSeen>1765843200</LastSeen>"
               "</Member>",
               xml_escape(account.name), rank, account.fame);
           rank = 0;
         }
         return xml(out + "</Guild>");
       })},
  };
  return table;
}

}  // namespace

// Splits at '&' and '=' before anything is unescaped, so a "%26" or "%3D" inside a value stays
// part of it.
Form parse_form(std::string_view body) {
  Form form;
  while (!body.empty()) {
    // The last pair has no '&' after it; find then gives npos, and the minimum turns that into the
    // end of the text.
    const size_t end = std::min(body.find('&'), body.size());
    const std::string_view pair = body.substr(0, end);
    // Removing more than is left would be undefined. For "a=1&b" the first round removes 4
    // characters; in the second, end + 1 is 2 but just 1 is left.
    body.remove_prefix(std::min(end + 1, body.size()));
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    std::string name = form_unescape(pair.substr(0, equals));
    // A name without '=' is kept with an empty value; the substr above has then taken the whole
    // pair as the name.
    std::string value = equals == std::string_view::npos ? std::string() : form_unescape(pair.substr(equals + 1));
    form.emplace(std::move(name), std::move(value));
  }
  return form;
}

// Reads the .mp3 files below "sfx" and "music" whole into memory, so that later requests need no
// disk. Both folders must exist: if either cannot be opened, the result is an error.
base::Result<SoundFiles> read_sound_files(const std::filesystem::path& folder) {
  SoundFiles files;
  for (const char* kind : {"sfx", "music"}) {
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(folder / kind, error), end;
    if (error) return base::Error{fmt::format("{}: {}", (folder / kind).string(), error.message())};
    for (; it != end; it.increment(error)) {
      if (error) return base::Error{fmt::format("{}: {}", (folder / kind).string(), error.message())};
      // is_regular_file follows links, so a link to a file would pass it; the second test is what
      // leaves links out.
      if (!it->is_regular_file() || it->is_symlink() || it->path().extension() != ".mp3") continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::string bytes{std::istreambuf_iterator<char>(in), {}};
      if (!in.good() && !in.eof()) return base::Error{it->path().string() + ": cannot be read"};
      // The key is the path below `folder` with forward slashes on every platform, such as
      // "sfx/door/open.mp3", which is the form find_sound looks up.
      files.emplace(std::filesystem::relative(it->path(), folder).generic_string(), std::move(bytes));
    }
  }
  return files;
}

// The target is matched against the names read at the start and is never turned into a path on
// disk. "/api/sfx/a.mp3" loses four characters to become "/sfx/a.mp3", then its slash. The pointer
// lasts as long as `sounds` is left unchanged.
const std::string* find_sound(const SoundFiles& sounds, std::string_view target) {
  if (target.starts_with("/api/")) target.remove_prefix(4);
  if (!target.starts_with("/")) return nullptr;
  const auto file = sounds.find(target.substr(1));
  return file == sounds.end() ? nullptr : &file->second;
}

namespace {

// The path a request names, below the root or "/api".
std::string_view request_path(const TestHttpRequest& request) {
  // The result is a view into the request, which must outlive it. "/api/char/list?x=1" gives
  // "/char/list".
  std::string_view path = request.target;
  path = path.substr(0, path.find('?'));
  if (path.starts_with("/api/")) path.remove_prefix(4);
  return path;
}

// The requests that only read are answered without a copy of the accounts to go back to.
bool changes_accounts(const TestHttpRequest& request) {
  // A path not listed counts as a change, which at worst costs a copy and a digest. Listing a
  // handler that does change accounts would leave its change unsaved until a later request writes
  // the file.
  static constexpr std::string_view kReadOnly[] = {
      "/char/list",      "/char/fame",         "/fame/list",          "/fame/recent",
      "/guild/getBoard", "/guild/listMembers", "/account/grabPotions"};
  return std::find(std::begin(kReadOnly), std::end(kReadOnly), request_path(request)) == std::end(kReadOnly);
}

}  // namespace

// Takes no lock and saves nothing itself; Shared::respond does both around it. An unknown path
// gives 404 whatever the method, and a known one gives 405 unless it is a POST.
TestHttpResponse answer(AccountStore& store, const TestHttpRequest& request) {
  const std::string_view path = request_path(request);
  const auto handler = handlers().find(path);
  if (handler == handlers().end()) return xml("<Error>Unknown request</Error>", 404);
  if (request.method != "POST") return xml("<Error>Only POST is served</Error>", 405);
  return handler->second(store, parse_form(request.body));
}

base::Result<std::unique_ptr<AccountService>> AccountService::start(AccountServiceOptions options) {
  // The sample accounts are what a new account file starts with. If the file already exists, its
  // accounts replace them in the other overload, while the servers and skin prices set here stay.
  AccountStore store = AccountStore::sample(options.world_port);
  store.skin_prices = options.skin_prices;
  return start(std::move(store), options);
}

base::Result<std::unique_ptr<AccountService>> AccountService::start(AccountStore store, AccountServiceOptions options) {
  // Shared between the service and the server's callback, so the store lives as long as either of
  // them can use it.
  auto shared = std::make_shared<Shared>();
  shared->store = std::move(store);
  shared->account_file = options.account_file;
  std::unique_ptr<app::FolderLock> lock;
  if (!options.account_file.empty()) {
    // A second service on the file would write its accounts over the first's.
    const std::filesystem::path lock_file = options.account_file.string() + ".lock";
    // The lock has a name of its own, such as "accounts.json.lock", because each save puts a new
    // file in the place of the account file. It is taken before the accounts are read, so no other
    // service can save between the read and the lock.
    auto locked = app::FolderLock::try_acquire(lock_file);
    if (!locked) return base::Error{locked.error().text};
    // Two different failures: above, the lock could not be tried at all; here, it was tried and
    // another service holds it.
    if (!*locked)
      return base::Error{fmt::format("{} is in use by another account service (it holds {})",
                                     options.account_file.string(), lock_file.string())};
    // Held by a local until the service takes it over, so an error further down gives the lock up
    // again.
    lock = std::make_unique<app::FolderLock>(std::move(**locked));
    std::error_code error;
    if (std::filesystem::exists(options.account_file, error)) {
      if (auto read = read_account_file(options.account_file, shared->store); !read) return read.take_error();
      // Taken from the accounts as read, not from the file's bytes, so a file in another layout is
      // not rewritten until an account really changes.
      shared->saved_digest = account_file_digest(shared->store);
    } else if (auto kept = shared->write_if_changed(); !kept) {
      return kept.take_error();
    }
  }
  if (!options.sound_folder.empty()) {
    auto sounds = read_sound_files(options.sound_folder);
    if (!sounds) return sounds.take_error();
    shared->sounds = std::move(*sounds);
  }
  testpeer::TestHttpServerOptions server_options;
  server_options.lifetime = options.lifetime;
  server_options.port = options.port;
  // Started last, because its thread may call respond at once and needs the store, the digest and
  // the sounds in place.
  auto server = testpeer::TestHttpServer::start(
      [shared](const TestHttpRequest& request) { return shared->respond(request); }, server_options);
  if (!server) return server.take_error();
  return std::unique_ptr<AccountService>(
      new AccountService(std::move(shared), std::move(*server), std::move(lock)));
}

AccountService::AccountService(std::shared_ptr<Shared> shared,
                               std::unique_ptr<testpeer::TestHttpServer> server,
                               std::unique_ptr<app::FolderLock> lock)
    : shared_(std::move(shared)), server_(std::move(server)), lock_(std::move(lock)) {}

AccountService::~AccountService() {
  // The server's thread answers until it stops; the file stays locked until then.
  server_.reset();
}

TestHttpResponse AccountService::Shared::respond(const TestHttpRequest& request) {
  // Sounds are looked up without the mutex: they are filled before the server starts, and requests
  // just read them. A GET that names no sound goes on to answer.
  if (request.method == "GET") {
    if (const std::string* sound = find_sound(sounds, request.target))
      return TestHttpResponse{200, {{"Content-Type", "audio/mpeg"}}, *sound};
  }
  std::lock_guard lock(mutex);
  // Without an account file there is no save that could fail, so no copy to go back to is needed.
  if (account_file.empty() || !changes_accounts(request)) return answer(store, request);
  // The copy must be made before answer runs, since the handlers change the store in place.
  AccountStore before = store;
  TestHttpResponse response = answer(store, request);
  // A refused request comes through here too; it left the accounts alone, so the digest matches
  // and nothing is written.
  if (auto kept = write_if_changed(); !kept) {
    store = std::move(before);
    // The handler's reply is dropped, as it may announce a success that has just been undone.
    return error(kept.error().text);
  }
  return response;
}

// Runs `act` on the store under the mutex and keeps the result only if `act` gives no refusal and
// the file is written. After either failure the store is as before, so `act` may refuse halfway
// through its changes.
base::Status AccountService::Shared::change(
    const std::function<std::optional<std::string>(AccountStore&)>& act) {
  std::lock_guard lock(mutex);
  // Copied even without an account file, unlike in respond, because a refusal by `act` must be
  // undone as well.
  AccountStore before = store;
  if (const std::optional<std::string> refusal = act(store)) {
    store = std::move(before);
    return base::Error{*refusal};
  }
  if (auto kept = write_if_changed(); !kept) {
    store = std::move(before);
    return kept;
  }
  return {};
}

// The caller holds the mutex, except in start, where no other thread knows the state yet.
// Comparing digests means that callers need not say whether they changed anything.
base::Status AccountService::Shared::write_if_changed() {
  if (account_file.empty()) return {};
  const std::array<unsigned char, 32> digest = account_file_digest(store);
  if (digest == saved_digest) return {};
  if (auto written = write_account_file(account_file, store); !written)
    return base::Error{fmt::format("The change could not be saved: {}", written.error().text)};
  // Set after the write has succeeded, so that after a failed one it still describes the file on
  // disk.
  saved_digest = digest;
  return {};
}

// A direct call takes the same path as one over HTTP, with the same locking and saving.
TestHttpResponse AccountService::respond(const TestHttpRequest& request) { return shared_->respond(request); }

// Returns copies, because a pointer into the store could go stale as soon as the mutex is
// released.
std::optional<AccountCharacter> AccountService::character_of(const std::string& email, int32_t char_id) const {
  std::lock_guard lock(shared_->mutex);
  const auto [account, character] = shared_->store.character_of(email, char_id);
  if (!character) return std::nullopt;
  return AccountCharacter{account->id, account->fame, account->name, account->guild, *character};
}

std::optional<AccountCharacter> AccountService::create_character(const std::string& email, uint16_t type,
                                                                 int32_t texture) {
  // Filled inside the change, while the new character's place in the store is known to be valid.
  std::optional<AccountCharacter> made;
  const base::Status kept = shared_->change([&](AccountStore& store) -> std::optional<std::string> {
    const Character* created = store.create_character(email, type, texture);
    if (!created) return "No free character slot on this account";
    const Account& account = store.accounts.at(email);
    made = AccountCharacter{account.id, account.fame, account.name, account.guild, *created};
    return std::nullopt;
  });
  // `made` may be set even though the save failed and the character was taken back, so the status
  // decides.
  if (!kept) return std::nullopt;
  return made;
}

// `change` gets the store, the account and the character in place, and runs with the mutex held. A
// text it returns is a refusal and undoes what it did.
base::Status AccountService::change_character(const std::string& email, int32_t char_id,
                                              const CharacterChange& change) {
  return shared_->change([&](AccountStore& store) -> std::optional<std::string> {
    // The lookup gives pointers to const, so the account is fetched again by its email to be
    // changed.
    const auto [found, living] = std::as_const(store).character_of(email, char_id);
    if (!living) return fmt::format("Character {} not found on this account", char_id);
    Account& account = store.accounts.at(found->email);
    // The distance from the start of the vector is the index: for the third character it is 2.
    return change(store, account, account.chars[size_t(living - account.chars.data())]);
  });
}

bool AccountService::record_death(int32_t char_id, const std::string& killed_by, const std::string& world,
                                  int32_t fame, const DeathStats& stats) {
  bool recorded = false;
  const base::Status kept = shared_->change([&](AccountStore& store) -> std::optional<std::string> {
    // A death that was not recorded is passed on through the result and not as a refusal, so it is
    // not printed as an error below.
    recorded = store.record_death(char_id, killed_by, world, fame, stats);
    return std::nullopt;
  });
  if (!kept) std::fprintf(stderr, "account service: %s\n", kept.error().text.c_str());
  // True needs both: a death that was recorded but could not be saved has been undone.
  return recorded && kept;
}

}  // namespace qlm::account_service
