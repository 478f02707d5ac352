/*
 * Runs the store's save and read functions against real files in a throwaway application-data
 * folder and checks three things: the bytes on disk, the file modes and the captured log. The
 * fixture points APPDATA at a temporary folder, and its helpers write and read files directly, so
 * a test can plant content the store would not write itself, or look at what was really stored.
 * Password protection differs by platform, so those checks branch on _WIN32. The last test needs
 * no folder and exercises the key-line parser on plain strings.
 */
#include "prefs/store.hpp"

#include "base/log.hpp"
#include "base/testing/scoped_env.hpp"
#include "prefs/base64.hpp"
#include "prefs/settings.hpp"
#include "testpeer/temp_folder.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

using namespace qlm::app;
namespace fs = std::filesystem;

namespace {

// A fresh application-data folder for each test, named by APPDATA, with the store's log captured.
class StoreTest : public ::testing::Test {
 protected:
  // Sends the log into log_, so a test can show that a silent path stayed silent by comparing
  // log_.str() with "".
  void SetUp() override {
    qlm::base::init_logging({"", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(log_)});
  }

  // Spelled out here instead of being taken from store_folder(), so the path check in the
  // round-trip test compares two independent answers.
  fs::path folder() const { return root_.path() / "Quillmoor-pc"; }
  fs::path file(std::string_view name) const { return folder() / (std::string(name) + ".txt"); }

  // Binary mode keeps the bytes as given; in text mode Windows would turn each "\n" into "\r\n"
  // and the line-ending cases would test something else.
  void put(std::string_view name, std::string_view content) {
    fs::create_directories(folder());
    std::ofstream(file(name), std::ios::binary) << content;
  }
  // A file that cannot be opened reads as "", so this cannot tell a missing file from an empty
  // one; tests that care ask fs::exists.
  std::string get(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The folder and files are the user's alone. Windows has no modes: the per-user profile that
  // holds the folder keeps other users out.
  static void expect_mode(const fs::path& path, [[maybe_unused]] unsigned mode) {
    EXPECT_TRUE(fs::exists(path)) << path;
#ifndef _WIN32
    // Compares for equality, so a mode that is too narrow fails as well as one that is too wide.
    EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask), mode) << path;
#endif
  }
  // For "a\nb\n" first_end is 1 and the next line feed is at 3, so the length is 3 - 1 - 1 = 1 and
  // the result is "b". With no line feed at all, first_end + 1 wraps to 0 and the whole text comes
  // back.
  std::string second_line(std::string_view name) const {
    const std::string text = get(name);
    const auto first_end = text.find('\n');
    return text.substr(first_end + 1, text.find('\n', first_end + 1) - first_end - 1);
  }

  // Must stay declared before app_data_, whose initializer reads its path; members are built in
  // this order and destroyed in reverse.
  qlm::testpeer::TempFolder root_;
  qlm::base::testing::ScopedEnv app_data_{"APPDATA", root_.path().string()};
  std::ostringstream log_;
};

}  // namespace

TEST_F(StoreTest, SettingsRoundTripThroughPrivateFiles) {
  EXPECT_EQ(load_settings(), Settings{});
  EXPECT_FALSE(fs::exists(folder()));  // reading creates nothing

  Settings s;
  s.maxFps = 144;
  s.preferredServer = "Main";
  save_settings(s);
  EXPECT_EQ(store_file_path("settings"), file("settings"));
  EXPECT_EQ(get("settings"), s.to_text());
  EXPECT_EQ(load_settings(), s);
  expect_mode(folder(), 0700);
  expect_mode(file("settings"), 0600);
  // The temporary file was renamed over the target, so nothing of it may remain.
  EXPECT_FALSE(fs::exists(folder() / "settings.tmp"));
  EXPECT_EQ(log_.str(), "");
}

// Starts from a folder and file open to everyone, since modes set only at creation would leave
// such existing ones wide.
TEST_F(StoreTest, ExistingFilesAndFoldersAreNarrowedOnWrite) {
  put("settings", "old");
  fs::permissions(folder(), fs::perms::all);
  fs::permissions(file("settings"), fs::perms::all);
  save_settings(Settings{});
  expect_mode(folder(), 0700);
  expect_mode(file("settings"), 0600);
}

TEST_F(StoreTest, FilesThatAreNotUtf8CountAsAbsent) {
  // C3 opens a two-byte sequence, but "(" is not a continuation byte. The whole file is refused,
  // so the valid maxFps line before it is lost too and the defaults come back.
  put("settings", "maxFps=30\n\xC3(\n");
  EXPECT_EQ(read_store_file("settings"), std::nullopt);
  EXPECT_EQ(load_settings(), Settings{});
  put("login", "me\xFF@example.org\nsecret\n");
  EXPECT_EQ(read_saved_login(), std::nullopt);
  EXPECT_EQ(log_.str(), "");
}

TEST_F(StoreTest, AFailedWriteKeepsTheOldFileAndLogsAWarning) {
  put("settings", "maxFps=30\n");
  fs::create_directory(folder() / "settings.tmp");  // the temporary file cannot be opened
  save_settings(Settings{});
  // The write stops before the rename, so the old content is untouched.
  EXPECT_EQ(get("settings"), "maxFps=30\n");
#ifdef _WIN32
  const int refused = EACCES;  // what the C runtime says of a folder opened as a file
#else
  const int refused = EISDIR;
#endif
  // The warning names the file being replaced, not the temporary one that failed to open.
  const std::string expected = "warning quillmoor::login::store: " + file("settings").string() + ": " +
                               std::generic_category().message(refused);
  EXPECT_NE(log_.str().find(expected), std::string::npos) << log_.str();
}

TEST_F(StoreTest, SavedLoginIsProtectedAndReadsBack) {
  save_login(Credentials{"me@example.org", "hunter2 ünïcode"});
  const std::string stored = second_line("login");
  EXPECT_TRUE(get("login").starts_with("me@example.org\n"));
#ifdef _WIN32
  // The system's data protection as Base64, with no key of our own.
  const std::optional<std::string> sealed = base64_decode(stored);
  ASSERT_TRUE(sealed) << stored;
  // The password is 17 bytes in UTF-8, so more than 32 shows that the blob holds more than the
  // bare text.
  EXPECT_GT(sealed->size(), 32u);
  EXPECT_FALSE(fs::exists(folder() / "store.key"));
#else
  EXPECT_TRUE(stored.starts_with("aes256gcm:")) << stored;
  expect_mode(folder() / "store.key", 0600);
  EXPECT_EQ(fs::file_size(folder() / "store.key"), 32u);
#endif
  EXPECT_EQ(get("login").find("hunter2"), std::string::npos);
  EXPECT_EQ(read_saved_login(), (Credentials{"me@example.org", "hunter2 ünïcode"}));
  expect_mode(file("login"), 0600);

  // The sign-in and the guest account live in separate files, so saving one leaves the other
  // alone.
  save_guest(Credentials{"guid-1", ""});
  EXPECT_EQ(get("guest").substr(0, 7), "guid-1\n");
  // Protected even when empty, so the guest file has a non-empty second line.
  EXPECT_EQ(read_saved_guest(), (Credentials{"guid-1", ""}));

  save_login(std::nullopt);
  EXPECT_FALSE(fs::exists(file("login")));
  save_login(std::nullopt);  // no file: nothing, and nothing logged
  EXPECT_EQ(log_.str(), "");
}

// A second line that is not in protected form is returned as the password itself. Handing the
// result straight back to save_login is what converts the file.
TEST_F(StoreTest, OlderClearTextPasswordsStillReadAndAreProtectedOnTheNextSave) {
  put("login", "me@example.org\nhunter2\n");
  const auto login = read_saved_login();
  EXPECT_EQ(login, (Credentials{"me@example.org", "hunter2"}));
  save_login(login);
  EXPECT_NE(second_line("login"), "hunter2");
  EXPECT_EQ(read_saved_login(), login);
}

// The reader does not report a line it cannot open: it returns the stored line, character for
// character, as the password. These cases pin that fallback for damaged lines and for a lost key.
TEST_F(StoreTest, ProtectedLinesThatDoNotOpenAreTakenAsClearText) {
  save_login(Credentials{"me@example.org", "hunter2"});
  const std::string line = second_line("login");
  // Three bytes short, still Base64.
  std::vector<std::string> tampered = {line.substr(0, line.size() - 8) + line.substr(line.size() - 4)};
#ifndef _WIN32
  // A byte changed. Windows' data protection signs its blobs too, but Wine's does not, so under
  // Wine this one would open.
  tampered.push_back(line);
  // Picks a letter different from the one there, so the line is sure to change. AES-GCM
  // authenticates its data, so a single changed character is enough to make opening fail.
  tampered.back()[line.size() / 2] = line[line.size() / 2] == 'A' ? 'B' : 'A';
#endif
  for (const std::string& changed : tampered) {
    put("login", "me@example.org\n" + changed + "\n");
    EXPECT_EQ(read_saved_login()->second, changed);
  }

#ifndef _WIN32
  save_login(Credentials{"me@example.org", "hunter2"});
  const std::string sealed = second_line("login");
  fs::remove(folder() / "store.key");  // another machine's file
  save_guest(Credentials{"g", "p"});   // makes a new key
  // The login line was sealed under the removed key and comes back as raw text, while the guest
  // line, sealed under the new key, opens.
  EXPECT_EQ(read_saved_login()->second, sealed);
  EXPECT_EQ(read_saved_guest()->second, "p");
#endif
}

// The key file belongs to the protection of the systems without a per-user data protection.
#ifndef _WIN32
TEST_F(StoreTest, AShortKeyFileIsReplacedWithAWarning) {
  // What a crash in the middle of writing the key used to leave behind.
  for (const std::string& left : {std::string(), std::string(7, 'k')}) {
    fs::create_directories(folder());
    std::ofstream(folder() / "store.key", std::ios::binary) << left;
    // Empties the log so that the second round has to produce its own warning and cannot pass on
    // the first one's.
    log_.str("");
    save_login(Credentials{"me@example.org", "hunter2"});
    EXPECT_EQ(fs::file_size(folder() / "store.key"), 32u);
    expect_mode(folder() / "store.key", 0600);
    EXPECT_EQ(read_saved_login(), (Credentials{"me@example.org", "hunter2"}));
    EXPECT_NE(log_.str().find("warning quillmoor::login::store: " + (folder() / "store.key").string() +
                              ": not a key of 32 bytes; a new key replaces it"),
              std::string::npos)
        << log_.str();
  }
  // No temporary file stays beside it.
  for (const auto& entry : fs::directory_iterator(folder())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

// A folder in the key's place can neither be read as a key nor be replaced by a file. The save
// must then give up and keep the old login, not fall back to writing the password in the clear.
TEST_F(StoreTest, AKeyThatCannotBeMadeMeansNothingIsWritten) {
  put("login", "old@example.org\nold\n");
  fs::create_directory(folder() / "store.key");
  save_login(Credentials{"me@example.org", "hunter2"});
  EXPECT_EQ(get("login"), "old@example.org\nold\n");
  // The warning is filed under the login file, whose write was given up; the reason after the
  // colon is left unchecked.
  EXPECT_NE(log_.str().find("warning quillmoor::login::store: " + file("login").string() + ": "),
            std::string::npos)
      << log_.str();
}
#endif

TEST_F(StoreTest, SavedLoginLines) {
  struct Case {
    const char* content;
    std::optional<Credentials> expected;
  };
  // The email keeps its surrounding spaces and loses only a line-end carriage return. A missing
  // password line gives an empty password, an empty first line gives no login, and lines after the
  // second are ignored.
  const Case cases[] = {
      {"me@example.org", Credentials{"me@example.org", ""}},
      {"\nsecret\n", std::nullopt},
      {"", std::nullopt},
      {"  me@example.org \nsecret\nignored\n", Credentials{"  me@example.org ", "secret"}},
      {"me@example.org\r\nsecret\r\n", Credentials{"me@example.org", "secret"}},
  };
  for (const auto& c : cases) {
    put("login", c.content);
    EXPECT_EQ(read_saved_login(), c.expected) << c.content;
  }
}

TEST_F(StoreTest, SavedGuestLines) {
  struct Case {
    const char* content;
    std::optional<Credentials> expected;
  };
  // Stricter than the login: both lines are trimmed, and a blank or missing second line means no
  // account. An empty password still survives a save because its protected form is not blank.
  const Case cases[] = {
      {"guid-7\n   \n", std::nullopt},
      {"guid-7", std::nullopt},
      {"  \nsecret\n", std::nullopt},
      {"  guid-7 \n\tsecret  \n", Credentials{"guid-7", "secret"}},
      {"guid-7\r\nsecret\r\n", Credentials{"guid-7", "secret"}},
  };
  for (const auto& c : cases) {
    put("guest", c.content);
    EXPECT_EQ(read_saved_guest(), c.expected) << c.content;
  }
  fs::remove(file("guest"));
  EXPECT_EQ(read_saved_guest(), std::nullopt);
}

TEST(FindKeyLine, MatchesTheKeyAndColonAtTheStart) {
  struct Case {
    const char* text;
    const char* value;
  };
  // The key is case-sensitive, must start the line and must touch its colon; the first line that
  // fits wins, even when its value is empty.
  const Case cases[] = {
      {"email: me@example.org \npassword:x", "me@example.org"},
      {"EMAIL:no\nemail:yes", "yes"},
      {" email:no\nemail:yes", "yes"},
      {"email :no\nemail:yes", "yes"},
      {"email:", ""},
      {"email:first\r\nemail:second\r\n", "first"},
      {"# comment\r\nemail:\tcrlf\t\r\n", "crlf"},
  };
  for (const auto& c : cases) {
    const auto value = find_key_line(c.text, "email", "creds.txt");
    ASSERT_TRUE(value.ok()) << c.text;
    EXPECT_EQ(*value, c.value) << c.text;
  }
  // "emails" begins with the key but has no colon right after it, and "Email" differs in case, so
  // neither counts. The error repeats the file name as it was passed in.
  const auto missing = find_key_line("emails:x\nEmail:y\n", "email", "/home/me/creds.txt");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "/home/me/creds.txt: no 'email:' line");
}
