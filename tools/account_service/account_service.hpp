#pragma once
// A loopback account service for tests and the local run: answers the account service's
// fourteen form POST paths with XML replies from an in-memory AccountStore. Paths are served at
// the root and also below "/api", so either base address works ("http://127.0.0.1:<port>" keeps
// the client on plain TCP to the world server). With a sound folder it also answers GETs of the
// MP3 files below its "sfx" and "music" folders, read once at start.

#include "account_service/account_store.hpp"
#include "base/result.hpp"
#include "testpeer/test_http_server.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {
class FolderLock;
}

namespace qlm::account_service {

using Form = std::map<std::string, std::string, std::less<>>;

// The fields of an application/x-www-form-urlencoded body; a repeated name keeps its first value.
Form parse_form(std::string_view body);

// The reply to one request: an XML body, or 404 for a path the service does not know and 405
// for anything but POST.
testpeer::TestHttpResponse answer(AccountStore& store, const testpeer::TestHttpRequest& request);

// The MP3 files below the "sfx" and "music" folders of a sound folder, by their path below it
// ("sfx/button_click.mp3"); symbolic links are not followed.
using SoundFiles = std::map<std::string, std::string, std::less<>>;
base::Result<SoundFiles> read_sound_files(const std::filesystem::path& folder);

// The file a GET of "/<path>" or "/api/<path>" asks for, if the folder has it.
const std::string* find_sound(const SoundFiles& sounds, std::string_view target);

// A character with the id, fame, name and guild of the account it belongs to.
struct AccountCharacter {
  int32_t account_id = 0;
  int32_t account_fame = 0;
  std::string account_name;
  std::string account_guild;
  Character character;
};

struct AccountServiceOptions {
  uint16_t world_port = 2050;
  std::chrono::milliseconds lifetime{60'000};
  std::filesystem::path sound_folder{};  // empty: no sounds
  uint16_t port = 0;                   // 0: a port of the system's choosing
  std::map<uint16_t, int32_t> skin_prices{};  // for the sample accounts' store (read_skin_prices)
  // Where the accounts are kept (account_file.hpp): read at start when the file exists, written
  // with the sample accounts when it does not, and written again after every change; a change
  // that cannot be written is undone and answered with an error. One service at a time uses a
  // file: it holds a lock on "<file>.lock" while it runs, and a second is refused at its start.
  // Empty: the accounts live in memory only.
  std::filesystem::path account_file{};
};

class AccountService {
 public:
  ~AccountService();
  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  static base::Result<std::unique_ptr<AccountService>> start(AccountServiceOptions options);
  static base::Result<std::unique_ptr<AccountService>> start(AccountStore store, AccountServiceOptions options);

  // "http://127.0.0.1:<port>"
  std::string base_url() const { return server_->base_url(); }
  uint16_t port() const { return server_->port(); }
  std::vector<testpeer::TestHttpRequest> requests() const { return server_->requests(); }
  void stop() { server_->stop(); }
  // Answers a request as the service's own port does, for a relay in front of it (such
  // requests are not in `requests()`).
  testpeer::TestHttpResponse respond(const testpeer::TestHttpRequest& request);
  // A copy of the character that the world server asks to play (AccountStore::character_of),
  // with its account's id and fame.
  std::optional<AccountCharacter> character_of(const std::string& email, int32_t char_id) const;
  // The world server's new character (AccountStore::create_character): a copy, with its
  // account's id and fame; none when there is no room for it, or when it cannot be saved.
  std::optional<AccountCharacter> create_character(const std::string& email, uint16_t type, int32_t texture);
  // The world server changes the living character `char_id` of the account signed in as `email`
  // (any account when it is empty) and its account, and the change is saved. An error tells why
  // not, with nothing changed: no such character, the reason `change` gives, or a file that
  // cannot be written.
  using CharacterChange =
      std::function<std::optional<std::string>(const AccountStore&, Account&, Character&)>;
  base::Status change_character(const std::string& email, int32_t char_id, const CharacterChange& change);
  // What the world server tells of a character's death (AccountStore::record_death); false also
  // when it cannot be saved.
  bool record_death(int32_t char_id, const std::string& killed_by, const std::string& world, int32_t fame,
                    const DeathStats& stats);

 private:
  struct Shared {
    std::mutex mutex;
    AccountStore store;
    SoundFiles sounds;  // never changed after start
    std::filesystem::path account_file;
    std::array<unsigned char, 32> saved_digest{};  // of what the file holds

    testpeer::TestHttpResponse respond(const testpeer::TestHttpRequest& request);
    // Writes the accounts to their file when they have changed since they were last written.
    base::Status write_if_changed();
    // Changes the store by `act` and saves it; when `act` refuses (its reason) or the change
    // cannot be saved, the store is as it was.
    base::Status change(const std::function<std::optional<std::string>(AccountStore&)>& act);
  };
  AccountService(std::shared_ptr<Shared> shared, std::unique_ptr<testpeer::TestHttpServer> server,
                 std::unique_ptr<app::FolderLock> lock);

  std::shared_ptr<Shared> shared_;
  std::unique_ptr<testpeer::TestHttpServer> server_;
  std::unique_ptr<app::FolderLock> lock_;  // of the accounts file
};

}  // namespace qlm::account_service
