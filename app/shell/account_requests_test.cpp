// The session start-up, the character-list requests and the world entry against a loopback
// account service.
#include "client/account_flows.hpp"

#include "base/log.hpp"
#include "base/testing/scoped_env.hpp"
#include "client/app_test_support.hpp"
#include "client/world_entry.hpp"
#include "net/credential_encryption.hpp"
#include "session/fake_link.hpp"
#include "shell/handler.hpp"
#include "shell/session_start.hpp"
#include "testpeer/temp_folder.hpp"
#include "testpeer/test_http_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <spdlog/sinks/ostream_sink.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace qlm::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kCharsReply =
    "<Chars nextCharId=\"2\" maxNumChars=\"1\"><Account><AccountId>7</AccountId><Name>Tester</Name></Account>"
    "<Servers><Server><Name>Alpha</Name><DNS>127.0.0.1</DNS><Port>2051</Port></Server>"
    "<Server><Name>Beta</Name><DNS>127.0.0.2</DNS><Port>2052</Port></Server></Servers></Chars>";

std::string public_key_pem() {
  EVP_PKEY* pair = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, pair);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(bio);
  EVP_PKEY_free(pair);
  return pem;
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    auto started = testpeer::TestHttpServer::start([this](const testpeer::TestHttpRequest&) {
      return testpeer::TestHttpResponse{200, {}, reply};
    });
    EXPECT_TRUE(started.ok());
    server = std::move(*started);
    app.start = Clock::now();
    app.open_game_link = network.opener();
  }

  // The test build carries a release key: without --no-update its updater would ask the test's
  // account service first.
  void start(std::vector<std::string> rest) {
    app.args = {"zarnhollow", "--no-update"};
    app.args.insert(app.args.end(), rest.begin(), rest.end());
    start_session(app);
  }

  std::string write_file(const std::string& name, const std::string& text) {
    const auto path = folder / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // The reply of the pending request, waiting for the request thread.
  std::optional<base::Result<std::string>> settle() {
    for (int i = 0; i < 500 && app.account_request; ++i) {
      if (auto outcome = app.account_request->reply->take()) return outcome;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  std::vector<testpeer::TestHttpRequest> requests_after_wait(size_t count) {
    for (int i = 0; i < 500 && server->requests().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server->requests();
  }

  void signed_in_with_list() {
    app.service = Service{server->base_url() + "/api", std::nullopt};
    app.credentials = Credentials{"a@b.c", "pw"};
    auto list = net::parse_chars(kCharsReply);
    ASSERT_TRUE(list.ok());
    app.menu.char_list = std::move(*list);
  }

  // The log so far, once the updater (the one thread that logs on its own) has stopped.
  std::string logged() {
    app.updater.reset();
    return log.text();
  }

  CapturedLog log;
  testpeer::TempFolder folder;
  // The per-user files come from a fresh folder; the account service from the options only.
  base::testing::ScopedEnv app_data{"APPDATA", folder.path().string()};
  base::testing::ScopedEnv no_account{"QLM_ACCOUNT", std::nullopt};
  std::string reply = kCharsReply;
  std::unique_ptr<testpeer::TestHttpServer> server;
  testing::FakeNetwork network;
  App app;
};

TEST_F(StartupTest, UnknownArgumentStopsBeforeTheService) {
  app.menu.screen = Screen::Busy;
  start({"--account", "http://127.0.0.1:1/api", "--verbose"});
  EXPECT_EQ(app.menu.notice, "unknown argument --verbose");
  EXPECT_TRUE(app.menu.notice_is_error);
  EXPECT_EQ(app.menu.screen, Screen::MainMenu);
  EXPECT_FALSE(app.service);
  EXPECT_FALSE(app.audio);
  EXPECT_FALSE(app.account_request);
}

TEST_F(StartupTest, CredentialsFileErrorsNameTheFileAndTheKey) {
  const std::string no_email = write_file("no_email.txt", "Email: a@b.c\npassword: pw\n");
  const std::string no_password = write_file("no_password.txt", "email: a@b.c\n");
  const std::string missing = (folder / "missing.txt").string();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {no_email, no_email + ": no 'email:' line"},
      {no_password, no_password + ": no 'password:' line"},
      {missing, missing + ": No such file or directory"},
  };
  for (const auto& [path, notice] : cases) {
    app = App{};
    start({"--credentials", path});
    EXPECT_EQ(app.menu.notice, notice);
    EXPECT_FALSE(app.service);
  }
}

TEST_F(StartupTest, CredentialsFileWithStaySignsInOnceWithoutAutoPlay) {
  const std::string file = write_file("creds.txt", "email:  a@b.c \r\npassword: p&w d\r\n");
  start({"--account", server->base_url() + "/api//", "--credentials", file, "--stay"});
  ASSERT_TRUE(app.account_request);
  EXPECT_FALSE(app.account_request->auto_play);
  EXPECT_EQ(app.menu.screen, Screen::Busy);
  EXPECT_EQ(app.menu.busy_text, "Signing in…");
  EXPECT_FALSE(app.menu.remember_me);
  EXPECT_TRUE(app.signin_flags.unsaved_credentials);
  EXPECT_EQ(app.credentials, (Credentials{"a@b.c", "p&w d"}));
  ASSERT_TRUE(app.service);
  EXPECT_EQ(app.service->account_base, server->base_url() + "/api");
  EXPECT_EQ(app.service->relay_base, "ws://127.0.0.1:" + std::to_string(server->port()) + "/ws");
  EXPECT_EQ(app.menu.server_label, "Account server: " + server->base_url() + "/api");
  ASSERT_TRUE(app.audio);
  EXPECT_EQ(app.audio->sound_base, server->base_url() + "/api");
  EXPECT_FALSE(app.updater);

  const auto requests = requests_after_wait(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/char/list");
  EXPECT_EQ(requests[0].body, "guid=a%40b.c&password=p%26w+d");
  EXPECT_THAT(logged(), HasSubstr("account server " + server->base_url() + "/api, game ws://127.0.0.1:"));
  EXPECT_THAT(logged(), HasSubstr("updates: off (--no-update)"));
}

TEST_F(StartupTest, ACredentialsFileSignInNeverTouchesTheSavedOne) {
  const std::string file = write_file("creds.txt", "email: a@b.c\npassword: pw\n");
  for (const bool saved_before : {false, true}) {
    SCOPED_TRACE(saved_before);
    app = App{};
    app.open_game_link = network.opener();
    if (saved_before) save_login(Credentials{"old@b.c", "old"});
    start({"--account", server->base_url() + "/api", "--credentials", file, "--stay"});
    for (int i = 0; i < 500 && app.account_request; ++i) {
      settle_account_reply(app);
      if (app.account_request) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(app.menu.char_list) << "signed in";
    if (saved_before) {
      EXPECT_EQ(read_saved_login(), (Credentials{"old@b.c", "old"}));
    } else {
      EXPECT_FALSE(std::filesystem::exists(folder / "Quillmoor-pc/login.txt"));
    }
  }
}

TEST_F(StartupTest, TheSignInIsAskedWhileTheGraphicsStartAndOnlyOnce) {
  const std::string file = write_file("creds.txt", "email: a@b.c \npassword: pw\n");
  app.args = {"zarnhollow",    "--no-update", "--account", server->base_url() + "/api",
              "--credentials", file,          "--stay"};
  FakeWindow fake;
  EventLoop loop;
  std::vector<StartupEvent> posted;
  app.proxy = [&](StartupEvent event) {
    posted.push_back(std::move(event));
    return true;
  };
  loop.create_window = [&](const WindowAttributes&) -> base::Result<std::shared_ptr<Window>> {
    return fake.window();
  };
  size_t seen_while_held = 0;
  loop.start_graphics = [&](const std::shared_ptr<Window>&) -> StartupResult {
    seen_while_held = requests_after_wait(1).size();
    return base::Error{"held"};
  };
  loop.exit = [] {};
  // As the program's start does: the request before the window.
  start_sign_in_early(app);
  handle_app_event(app, ResumeNotice{}, loop);
  EXPECT_EQ(seen_while_held, 1u) << "the account service is asked while the graphics start";
  EXPECT_FALSE(app.account_request) << "nothing is decided before the graphics are up";
  EXPECT_FALSE(app.service);

  // The session start-up takes the request already on its way instead of asking again.
  start_session(app);
  EXPECT_EQ(app.menu.busy_text, "Signing in…");
  EXPECT_FALSE(app.early_sign_in);
  for (int i = 0; i < 500 && app.account_request; ++i) {
    settle_account_reply(app);
    if (app.account_request) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(app.menu.char_list) << "signed in";
  EXPECT_EQ(server->requests().size(), 1u);
}

// A sign-in that plays at once opens its world connection on the request's thread with the list's
// answer, while the graphics start; the game thread takes it when it enters that world, and closes
// it unused when it enters another.
TEST_F(StartupTest, APlayAtOnceSignInTakesTheWorldConnectionOpenedWithTheListsAnswer) {
  if (net::built_in_game_public_key().empty())
    GTEST_SKIP() << "a build without a game server key enters no world";
  const std::string file = write_file("creds.txt", "email: a@b.c\npassword: pw\n");
  for (const bool same_server : {true, false}) {
    SCOPED_TRACE(same_server);
    app = App{};
    app.open_game_link = network.opener();
    network.connections.clear();
    app.args = {"zarnhollow", "--no-update", "--account", server->base_url() + "/api", "--credentials", file};
    FakeWindow fake;
    EventLoop loop;
    app.proxy = [](StartupEvent) { return true; };
    loop.create_window = [&](const WindowAttributes&) -> base::Result<std::shared_ptr<Window>> {
      return fake.window();
    };
    loop.start_graphics = [](const std::shared_ptr<Window>&) -> StartupResult { return base::Error{"held"}; };
    loop.exit = [] {};
    start_sign_in_early(app);
    handle_app_event(app, ResumeNotice{}, loop);
    ASSERT_TRUE(app.early_sign_in);
    // The answer is in: the connection was opened and greeted before the game thread saw it.
    std::optional<base::Result<std::string>> answer;
    for (int i = 0; i < 500 && !answer; ++i) {
      answer = app.early_sign_in->reply->take();
      if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(answer);
    app.early_sign_in->reply->fill(std::move(*answer));
    ASSERT_EQ(network.connections.size(), 1u);
    EXPECT_EQ(network.last().target.port, 2051);
    EXPECT_EQ(network.last().sent_of<proto::client::Hello>().size(), 1u);
    EXPECT_FALSE(app.session) << "nothing is decided before the session start-up";

    // Another preferred server: the start-up enters Beta, not the server the early connection chose.
    if (!same_server) app.settings.preferredServer = "Beta";
    start_session(app);
    for (int i = 0; i < 500 && app.account_request; ++i) {
      settle_account_reply(app);
      if (app.account_request) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(app.session);
    EXPECT_EQ(app.menu.screen, Screen::CharSelect);
    const std::shared_ptr<testing::FakeConnection> early = network.connections.front();
    if (same_server) {
      EXPECT_EQ(network.connections.size(), 1u) << "the early connection is taken, not opened again";
      EXPECT_FALSE(early->closed);
      EXPECT_EQ(app.session->session.shared, early->session);
      EXPECT_EQ(app.session->target.port, 2051);
    } else {
      ASSERT_EQ(network.connections.size(), 2u);
      EXPECT_TRUE(early->closed) << "the unused connection is closed";
      EXPECT_EQ(network.last().target.port, 2052);
      EXPECT_EQ(network.last().sent_of<proto::client::Hello>().size(), 1u);
      EXPECT_EQ(app.session->session.shared, network.last().session);
    }
    EXPECT_EQ(app.session->character_id, -1);
    EXPECT_EQ(early->session->state().character_choice,
              (world::CharacterChoice{world::CharacterChoice::Create{782, 0}}));
  }
  EXPECT_EQ(server->requests().size(), 2u) << "one character-list request a start-up";
}

TEST_F(StartupTest, CredentialsFileWithoutStayAutoPlays) {
  const std::string file = write_file("creds.txt", "email: a@b.c\npassword: pw\n");
  start({"--say", "--stay", "--account", server->base_url() + "/api", "--credentials", file});
  ASSERT_TRUE(app.account_request);
  // "--stay" was the value of --say, yet the search for it finds it.
  EXPECT_FALSE(app.account_request->auto_play);
  start({"--account", server->base_url() + "/api", "--credentials", file});
  ASSERT_TRUE(app.account_request);
  EXPECT_TRUE(app.account_request->auto_play);
}

TEST_F(StartupTest, EmptyAccountAddressGoesOverTcp) {
  start({"--account", ""});
  ASSERT_TRUE(app.service);
  EXPECT_EQ(app.service->account_base, "");
  EXPECT_FALSE(app.service->relay_base);
  EXPECT_THAT(logged(), HasSubstr("account server , game over TCP"));
}

TEST_F(StartupTest, UserInfoInTheAddressNeverReachesTheLogOrTheScreen) {
  start({"--account", "http://user:secret@192.0.2.1/api"});
  EXPECT_THAT(logged(), Not(HasSubstr("secret")));
  EXPECT_THAT(app.menu.server_label, Not(HasSubstr("secret")));
  EXPECT_THAT(logged(), HasSubstr("passwords travel in the clear"));
  ASSERT_TRUE(app.service);
  EXPECT_EQ(app.service->relay_base, "ws://user:secret@192.0.2.1/ws");  // still used to connect
}

TEST_F(StartupTest, EnvironmentChoosesTheAccountWhenNoOptionDoes) {
  {
    const base::testing::ScopedEnv account("QLM_ACCOUNT", "https://env.example/api/");
    start({"--account", "http://ignored/api", "--account"});
  }
  ASSERT_TRUE(app.service);
  EXPECT_EQ(app.service->account_base, "https://env.example/api");
  EXPECT_EQ(app.service->relay_base, "wss://env.example/ws");
  EXPECT_THAT(logged(), Not(HasSubstr("in the clear")));
}

TEST_F(StartupTest, SavedSignInIsQuiet) {
  write_file("Quillmoor-pc/login.txt", "  a@b.c  \npw\n");
  start({"--account", server->base_url() + "/api"});
  EXPECT_EQ(app.menu.screen, Screen::MainMenu);
  EXPECT_TRUE(app.menu.signing_in);
  EXPECT_EQ(app.menu.fields[0].text, "  a@b.c  ");
  EXPECT_EQ(app.credentials, (Credentials{"a@b.c", "pw"}));
  ASSERT_TRUE(app.account_request);
  EXPECT_FALSE(app.account_request->auto_play);
  EXPECT_EQ(requests_after_wait(1).at(0).body, "guid=a%40b.c&password=pw");
}

TEST_F(StartupTest, SavedSignInOfSpacesOnlyFillsTheFields) {
  write_file("Quillmoor-pc/login.txt", "   \npw\n");
  start({"--account", server->base_url() + "/api"});
  EXPECT_EQ(app.menu.fields[1].text, "pw");
  EXPECT_FALSE(app.account_request);
  EXPECT_FALSE(app.credentials);
  EXPECT_FALSE(app.menu.signing_in);
}

TEST_F(StartupTest, SavedGuestSignsInWithoutTheBusyScreen) {
  write_file("Quillmoor-pc/guest.txt", "guid-1\nsecret\n");
  start({"--account", server->base_url() + "/api"});
  EXPECT_EQ(app.menu.screen, Screen::MainMenu);
  EXPECT_TRUE(app.menu.signing_in);
  EXPECT_TRUE(app.signin_flags.guest_account);
  EXPECT_EQ(app.credentials, (Credentials{"guid-1", "secret"}));
  EXPECT_EQ(requests_after_wait(1).at(0).body, "guid=guid-1&password=secret");
}

TEST_F(StartupTest, ResumeWithoutGameSignsInAgain) {
  app.resume = Resume{"1.2.0", "a@b.c", "pw", std::nullopt, WindowState{5, 6, 800, 600, false, false}, {}};
  start({"--account", server->base_url() + "/api", "--resume"});
  EXPECT_FALSE(app.resume);
  EXPECT_FALSE(app.session);
  EXPECT_TRUE(app.resume_placement);
  ASSERT_TRUE(app.account_request);
  EXPECT_FALSE(app.account_request->auto_play);
  EXPECT_EQ(app.menu.screen, Screen::Busy);
  EXPECT_TRUE(app.signin_flags.unsaved_credentials);
  EXPECT_THAT(logged(), HasSubstr("carrying on from version 1.2.0"));
}

TEST_F(StartupTest, AResumedGuestStaysAGuest) {
  write_file("Quillmoor-pc/guest.txt", "guid-1\nsecret\n");
  app.resume = Resume{"1.2.0", "guid-1", "secret", std::nullopt, WindowState{5, 6, 800, 600, false, false}, {}};
  start({"--account", server->base_url() + "/api", "--resume"});
  EXPECT_TRUE(app.signin_flags.guest_account);
  EXPECT_TRUE(app.signin_flags.unsaved_credentials);
  EXPECT_EQ(app.credentials, (Credentials{"guid-1", "secret"}));
  EXPECT_EQ(app.menu.fields[0].text, "") << "a guest's id is no email";
  EXPECT_TRUE(app.menu.signing_in);
  EXPECT_EQ(requests_after_wait(1).at(0).body, "guid=guid-1&password=secret");
}

TEST_F(StartupTest, AResumedAccountThatIsNotTheSavedGuestSignsInAsAnAccount) {
  write_file("Quillmoor-pc/guest.txt", "guid-1\nsecret\n");
  app.resume = Resume{"1.2.0", "guid-1", "other", std::nullopt, WindowState{}, {}};
  start({"--account", server->base_url() + "/api", "--resume"});
  EXPECT_FALSE(app.signin_flags.guest_account);
  EXPECT_EQ(app.menu.screen, Screen::Busy);
}

TEST_F(StartupTest, ResumeWithGameReentersItWithTheGameServersKey) {
  app.resume = Resume{"1.2.0", "a@b.c",
                      "pw",    ResumeGame{"127.0.0.1", 2050, 5, 9, {1, 2}, 12, "Nexus"},
                      {},      {ResumeChat{"Ann", "", "hello", -1, 0x00FF00, 3, 5000}}};
  app.args = {"zarnhollow", "--account", server->base_url() + "/api", "--resume"};
  start_session(app, public_key_pem());
  ASSERT_TRUE(app.session);
  // A refusal by the destination must land the player in the Nexus, not on the character screen.
  EXPECT_TRUE(app.session->nexus_if_refused);
  ASSERT_EQ(app.session->chat.size(), 1u);
  const ChatLine& line = app.session->chat[0];
  EXPECT_EQ(line.name, "Ann");
  EXPECT_EQ(line.text, "hello");
  EXPECT_EQ(line.name_color, 0xFFFFFFFFu);
  EXPECT_EQ(line.text_color, 0x00FF00u);
  EXPECT_EQ(line.stars, 3);
  EXPECT_LE(line.time, -5000 + app.now_ms());
  EXPECT_EQ(network.last().target.host, "127.0.0.1");
  EXPECT_EQ(network.last().target.port, 2050);
  EXPECT_EQ(network.last().target.relay, app.service->relay_base);
  const auto hellos = network.last().sent_of<proto::client::Hello>();
  ASSERT_EQ(hellos.size(), 1u);
  EXPECT_EQ(hellos[0].game_id, 5);
  EXPECT_EQ(hellos[0].key_time, 9);
  EXPECT_FALSE(hellos[0].guid.empty());
  EXPECT_NE(hellos[0].guid, "a@b.c");
  EXPECT_EQ(app.session->status, "Entering Nexus…");
  EXPECT_EQ(app.menu.screen, Screen::CharSelect);

  if (net::built_in_game_public_key().empty()) {
    // Without a game server key the game cannot be greeted: the player signs in again.
    app.session.reset();
    app.resume = Resume{"1.2.0", "a@b.c", "pw", ResumeGame{"127.0.0.1", 2050, 5, 9, {1, 2}, 12, "Nexus"}, {}, {}};
    start({"--account", server->base_url() + "/api", "--resume"});
    EXPECT_FALSE(app.session);
    EXPECT_THAT(logged(), HasSubstr("cannot re-enter the game: this build has no game server key"));
    EXPECT_TRUE(app.account_request);
  }
}

TEST_F(StartupTest, ResumeWithGameButNoEmailStaysOnTheMainMenu) {
  app.resume = Resume{"1.2.0", "", "", ResumeGame{"127.0.0.1", 2050, 5, 9, {1, 2}, 12, "Nexus"}, {}, {}};
  start({"--account", server->base_url() + "/api", "--resume"});
  EXPECT_FALSE(app.session);
  EXPECT_FALSE(app.account_request);
  EXPECT_EQ(app.menu.screen, Screen::MainMenu);
}

TEST_F(StartupTest, SecondCharListRequestReplacesTheFirst) {
  app.service = Service{server->base_url() + "/api", std::nullopt};
  request_char_list(app, "first", "pw", true);
  const auto first = app.account_request->reply;
  request_char_list(app, "second", "pw2", true);
  EXPECT_NE(app.account_request->reply, first);
  EXPECT_EQ(app.credentials, (Credentials{"second", "pw2"}));
  EXPECT_EQ(app.menu.busy_text, "Entering as a guest…");
  EXPECT_EQ(app.menu.screen, Screen::Busy);
  auto outcome = settle();
  ASSERT_TRUE(outcome && outcome->ok());
  EXPECT_EQ(requests_after_wait(2).size(), 2u);
}

TEST_F(StartupTest, NothingIsSentWithoutAService) {
  request_char_list(app, "guid", "pw", false);
  refresh_char_list(app);
  app.menu.set_field(0, "a@b.c");
  app.menu.set_field(1, "pw");
  log_in(app, true);
  EXPECT_FALSE(app.account_request);
  EXPECT_FALSE(app.credentials);
}

TEST_F(StartupTest, LogInNamesTheMissingField) {
  app.service = Service{server->base_url() + "/api", std::nullopt};
  const std::vector<std::tuple<std::string, std::string, std::string, size_t>> cases = {
      {"   ", "", "Enter your email and password.", 1},
      {"", "", "Enter your email and password.", 0},
      {"", "pw", "Enter your email.", 0},
      {"a@b.c", "", "Enter your password.", 1},
  };
  for (const auto& [email, password, notice, focus] : cases) {
    app.menu.set_field(0, email);
    app.menu.set_field(1, password);
    log_in(app, false);
    EXPECT_EQ(app.menu.notice, notice);
    EXPECT_EQ(app.menu.screen, Screen::SignIn);
    EXPECT_EQ(app.menu.focused_field, focus);
  }
  EXPECT_FALSE(app.account_request);
}

TEST_F(StartupTest, EnterWorldServerPicksTheServerAndGreetsIt) {
  signed_in_with_list();
  app.menu.chosen_server = 3;  // beyond the two servers: the first one
  app.held_keys.insert(5);
  app.paused = true;
  app.settings.cameraAngle = 1.5;
  enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Create{782, 0}}, public_key_pem());
  ASSERT_TRUE(app.session);
  EXPECT_EQ(network.last().target.host, "127.0.0.1");
  EXPECT_EQ(network.last().target.port, 2051);
  EXPECT_FALSE(network.last().target.relay);
  const auto hellos = network.last().sent_of<proto::client::Hello>();
  ASSERT_EQ(hellos.size(), 1u);
  EXPECT_EQ(hellos[0].build_version, "1.0.0");
  EXPECT_EQ(hellos[0].game_id, -2);
  EXPECT_EQ(hellos[0].key_time, -1);
  EXPECT_TRUE(hellos[0].key.empty());
  EXPECT_FALSE(hellos[0].guid.empty());
  EXPECT_NE(hellos[0].guid, "a@b.c");
  EXPECT_EQ(app.session->character_id, -1);
  EXPECT_EQ(app.session->camera_angle, 1.5);
  EXPECT_EQ(app.session->status, "Connecting to 127.0.0.1:2051…");
  EXPECT_TRUE(app.held_keys.empty());
  EXPECT_FALSE(app.paused);
  EXPECT_THAT(logged(), HasSubstr("Create { class_type: 782, skin_type: 0 } on Alpha (127.0.0.1:2051)"));

  app.menu.chosen_server = 1;
  app.service->relay_base = "ws://relay/ws";
  enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Load{12}}, public_key_pem());
  EXPECT_TRUE(network.connections[0]->closed) << "the old session's connection closed";
  EXPECT_EQ(network.last().target.host, "127.0.0.2");
  EXPECT_EQ(network.last().target.relay, "ws://relay/ws");
  EXPECT_EQ(app.session->character_id, 12);
  EXPECT_THAT(logged(), HasSubstr("Load { char_id: 12 } on Beta (127.0.0.2:2052)"));
}

TEST_F(StartupTest, EnterWorldServerRefusals) {
  signed_in_with_list();
  app.menu.char_list->servers.clear();
  enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Load{1}}, public_key_pem());
  EXPECT_EQ(app.menu.notice, "The account server lists no world servers.");
  EXPECT_TRUE(app.menu.notice_is_error);
  EXPECT_FALSE(app.session);

  if (net::built_in_game_public_key().empty()) {
    // This build has no game server key: the built-in form says so.
    signed_in_with_list();
    app.menu.notice.reset();
    enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Load{1}});
    EXPECT_FALSE(app.session);
    EXPECT_EQ(app.menu.notice.value_or(""),
              "Can't enter the world: this build has no game server key, so it cannot enter a world");
  }
  signed_in_with_list();
  app.menu.notice.reset();
  enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Load{1}}, "not a key");
  EXPECT_FALSE(app.session);
  EXPECT_THAT(app.menu.notice.value_or(""), HasSubstr("Can't enter the world"));

  app.menu.notice.reset();
  app.credentials.reset();
  enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Load{1}}, public_key_pem());
  EXPECT_FALSE(app.session);
  EXPECT_FALSE(app.menu.notice);
}

TEST_F(StartupTest, TheMarketClosesOnEnteringAWorldAndOnLeavingIt) {
  signed_in_with_list();
  app.market.open = true;
  enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Load{12}}, public_key_pem());
  ASSERT_TRUE(app.session);
  EXPECT_FALSE(app.market.open);

  app.market.open = true;
  leave_game(app, "Disconnected");
  EXPECT_FALSE(app.session);
  EXPECT_FALSE(app.market.open);
}

TEST(NpcReplies, ErrorRepliesBecomeErrors) {
  auto board = reply_text_or_error("<Error>Not in a guild</Error>");
  ASSERT_FALSE(board.ok());
  EXPECT_EQ(board.error().text, "Not in a guild");
  auto text = reply_text_or_error("<Board>hello</Board>");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "<Board>hello</Board>");
  EXPECT_FALSE(parse_potion_storage_reply("<Error>no</Error>").ok());
  auto potions = parse_potion_storage_reply("<Potions>1,2,3</Potions>");
  ASSERT_TRUE(potions.ok());
  EXPECT_FALSE(parse_guild_members_reply("<Error>no guild</Error>").ok());
}

}  // namespace
}  // namespace qlm::app
