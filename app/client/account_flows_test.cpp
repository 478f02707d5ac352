// The account flows and menu commands: the player's messages, the form checks, the requests as a
// scripted poster receives them, and the saved files against the loopback account service.
#include "client/account_flows.hpp"

#include "account_service/account_service.hpp"
#include "base/log.hpp"
#include "base/testing/scoped_env.hpp"
#include "base/utf8.hpp"
#include "client/menu_commands.hpp"
#include "session/fake_link.hpp"
#include "testpeer/temp_folder.hpp"
#include "testpeer/test_certificates.hpp"
#include "testpeer/test_http_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace qlm::app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Fills in only the kind and the character id. A test that needs `skin_type`, `span_key` or
// `account_id` sets it on the returned command before running it.
MenuCommand command(MenuCommand::Kind kind, int32_t char_id = 0) {
  MenuCommand made;
  made.kind = kind;
  made.char_id = char_id;
  return made;
}

// The default answer to "/char/list", on which many expectations rest. Its one character, id 4, is
// dead, so it can be deleted or remembered but not played. Alpha is the first of two servers, so
// it is the one picked when the player has chosen none, and index 1 is a valid other choice. It
// lists no owned skins, so a skin seen after a purchase came from the purchase.
constexpr const char* kChars =
    "<Chars><Char id=\"4\"><ObjectType>768</ObjectType><Dead>true</Dead></Char>"
    "<Account><AccountId>7</AccountId><Name>Tester</Name></Account>"
    "<Servers><Server><Name>Alpha</Name><DNS>127.0.0.1</DNS><Port>2051</Port></Server>"
    "<Server><Name>Beta</Name><DNS>127.0.0.1</DNS><Port>2052</Port></Server></Servers></Chars>";

// The lookup ignores outer white space (Unicode spaces too), trailing full stops and the case of
// ASCII letters: "  wrong password...  " is found as "wrong password". Inner spacing counts, so
// "bad  login" with two spaces is unknown and is shown as it came. A text with nothing left after
// trimming gets the general message.
TEST(AccountMessages, ErrorTextsBecomeThePlayersMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {"BAD LOGIN.", "Wrong email or password."},
      {"  wrong password...  ", "Wrong password. Check it and try again."},
      {"\u00a0Account Credentials Not Valid\u3000", "Wrong email or password."},
      {"...", "Something went wrong. Try again."},
      {"", "Something went wrong. Try again."},
      {"bad  login", "bad  login"},
      {" Character not found. ", "Character not found."},
      {"unexpected answer", "unexpected answer"},
      {"Duplicate Email", "An account already uses that email. Sign in instead."},
      {"no account uses that email", "No account uses that email. Check it, or create an account."},
      {"İnvalid name", "İnvalid name"},  // only ASCII letters change case
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(account_error_message(text), message) << text;
}

TEST(AccountMessages, AnUnknownTextIsCutToANoticesLength) {
  // About ten million characters come down to at most 201: 200 of the text and the ellipsis that
  // marks the cut.
  const std::string message = account_error_message(std::string(10 << 20, 'x'));
  EXPECT_LE(base::code_point_count(message), 201u);
  EXPECT_TRUE(message.ends_with("\u2026"));
  // Cut between characters, never inside one.
  std::string accents;
  // Each of these letters takes two bytes in UTF-8, so a cut made by counting bytes could split
  // one and leave invalid text for the screen.
  for (int i = 0; i < 1000; ++i) accents += "\u00e9";
  EXPECT_TRUE(base::is_valid_utf8(account_error_message(accents)));
  // Exactly 200 characters is the longest text shown whole, with no ellipsis added.
  EXPECT_EQ(account_error_message(std::string(200, 'y')), std::string(200, 'y'));
}

TEST(AccountMessages, TransportFailuresAreKeptApartFromBodiesAndLoggedOnce) {
  std::ostringstream log;
  // The logger writes into a local stream here, so the test can count lines. The last line of the
  // test takes that sink away again, since the stream is gone once the test returns.
  base::init_logging({"info", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(log)});
  const std::pair<const char*, const char*> cases[] = {
      {"http://x/char/list: status code 503",
       "The server couldn't do that right now (error 503). Try again in a minute."},
      {"bad reply HTTP  502 \n", "The server couldn't do that right now (error 502). Try again in a minute."},
      {"Couldn't connect to server", "Can't reach the server. Check your internet connection and try again."},
      {"http://x/char/list: the reply began but did not end in time (Operation timed out)",
       "The server began to answer but didn't finish in time. Try again in a minute."},
  };
  for (const auto& [failure, message] : cases) {
    // Emptied for each case, so the count below covers this failure alone.
    log.str("");
    const AccountAnswer answer = transport_error_message(base::Error{failure});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text, message);
    const std::string lines = log.str();
    // One line break means one log line. The case "bad reply HTTP  502 \n" ends in a line break of
    // its own, which must not reach the log as a second one.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_THAT(lines, HasSubstr(" warning quillmoor::login: "));
    EXPECT_THAT(lines, HasSubstr("account server: "));
  }
  log.str("");
  // A body passes through unchanged and logs nothing, so only real transport failures leave a
  // warning.
  EXPECT_EQ(*transport_error_message(std::string("<Success/>")), "<Success/>");
  EXPECT_EQ(log.str(), "");
  base::init_logging({"info", "never", nullptr});
}

// The checks run in the order name, email, password length, confirmation, and the first that fails
// gives the message. Several rows break later fields too, to prove the order: "Abcdefghij12" with
// everything else empty still gets the name message, and "short" against "other" is reported as
// too short, not as a mismatch.
TEST(MenuForms, RegisterChecksInOrder) {
  struct Case {
    const char *name, *email, *password, *confirm, *message;
  };
  const char* bad_name = "Names are up to 10 letters, A to Z, with no spaces.";
  const char* bad_email = "That isn't a valid email address.";
  const Case cases[] = {
      {"   ", "", "", "", "Choose a name."},
      {"Abcdefghij12", "", "", "", bad_name},
      {"Abcdefghijk", "a@b.c", "secret", "secret", bad_name},
      {"Ab cd", "a@b.c", "secret", "secret", bad_name},
      {"Zoë", "a@b.c", "secret", "secret", bad_name},
      {" Abcdefghij ", " ", "", "", "Enter your email."},
      {"Tester", "@b.c", "secret", "secret", bad_email},
      {"Tester", "a@b@c.d", "secret", "secret", bad_email},
      {"Tester", "a b@c.d", "secret", "secret", bad_email},
      {"Tester", "a@b\u00a0c.d", "secret", "secret", bad_email},
      {"Tester", "a@bc", "secret", "secret", bad_email},
      {"Tester", "a@b.c.", "secret", "secret", bad_email},
      {"Tester", "a@.b.c", "secret", "secret", bad_email},
      {"Tester", "a@b..c", "secret", "secret", bad_email},
      {"Tester", "a..b.@b.c", "short", "other", "Passwords need at least 6 characters."},
      {"Tester", "a@b.c", "secret", "Secret", "The passwords don't match."},
      {"Tester", " a@b.c ", "ééééé", "ééééé", "Passwords need at least 6 characters."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(register_form_message(c.name, c.email, c.password, c.confirm), c.message) << c.email;
  // Length is counted in characters, not bytes: six accented letters pass, while five of them,
  // though ten bytes long, are refused in the table above.
  EXPECT_EQ(register_form_message("Tester", "a@b.c", "éééééé", "éééééé"), std::nullopt);
  // A password is taken as typed. The leading space counts, which makes " 12345" six characters
  // long.
  EXPECT_EQ(register_form_message(" Abcdefghij ", "a@b.c", " 12345", " 12345"), std::nullopt);
}

// The order differs from registration: empty fields first, then the mismatch, then the length.
// "abc" against "abd" is both too short and different, and the mismatch is what the player reads.
// The length rule covers the new password only, so the three-letter "old" is accepted as the
// current one.
TEST(MenuForms, PasswordChangeChecksInOrder) {
  struct Case {
    const char *current, *fresh, *confirm, *message;
  };
  const Case cases[] = {
      {"", "", "", "Fill in every field."},
      {"", "abcdef", "abcdef", "Fill in every field."},
      {"old", "", "x", "Fill in every field."},
      {"old", "abc", "abd", "The new passwords don't match."},
      {"old", "abc", "abc", "Passwords need at least 6 characters."},
  };
  for (const Case& c : cases) EXPECT_EQ(password_change_message(c.current, c.fresh, c.confirm), c.message);
  EXPECT_EQ(password_change_message("old", "ääääää", "ääääää"), std::nullopt);
}

TEST(GuestReply, ReadAsXmlWithItsValuesChecked) {
  // Wraps the body as a successful answer, so these cases test the reading of the XML and not
  // transport failures.
  const auto read = [](std::string body) { return handle_guest_reply(AccountAnswer(std::move(body))); };
  const auto guest =
      read("<Guest><GUID> g&amp;1 </GUID><Password>p&lt;w</Password><GUID>second</GUID></Guest>");
  ASSERT_TRUE(std::holds_alternative<Credentials>(guest));
  // The first GUID wins over the second, its outer spaces are trimmed and its entities are
  // decoded: " g&amp;1 " becomes "g&1".
  EXPECT_EQ(std::get<Credentials>(guest), (Credentials{"g&1", "p<w"}));

  const std::string none = "The server didn't make a guest account. Try again, or register.";
  // Each body lacks a usable pair: an empty password, a missing one, a line break or control
  // character written as a character reference, and text that is not XML. None is an error from
  // the service, so `refused` stays false for all of them.
  for (const char* body :
       {"<Guest><GUID>g</GUID><Password></Password></Guest>", "<Guest><GUID>g</GUID></Guest>",
        "<Guest><GUID>g&#10;x</GUID><Password>p</Password></Guest>",
        "<Guest><GUID>g</GUID><Password>p&#1;</Password></Guest>", "not xml"}) {
    const auto failed = read(body);
    ASSERT_TRUE(std::holds_alternative<AccountFailure>(failed)) << body;
    EXPECT_EQ(std::get<AccountFailure>(failed).message, none);
    EXPECT_FALSE(std::get<AccountFailure>(failed).refused);
  }
  // An Error element is the service's own answer, so it sets `refused` and goes through the same
  // message table as the other replies.
  const auto refused = read("<Error>Account banned</Error>");
  EXPECT_EQ(std::get<AccountFailure>(refused).message, "This account is banned.");
  EXPECT_TRUE(std::get<AccountFailure>(refused).refused);
}

// An App whose per-user files live in a fresh folder, signed out, with a service at `base`.
class FlowTest : public ::testing::Test {
 protected:
  // Game links are opened through the fake network, so a sign-in that goes straight into play
  // never connects to a real game server. The log goes to a member stream that the tests can
  // search.
  FlowTest() {
    base::init_logging({"info", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(log)});
    app.start = Clock::now();
    app.open_game_link = network.opener();
  }
  // Runs before any member is destroyed, so the logger lets go of `log` while the stream still
  // exists.
  ~FlowTest() override { base::init_logging({"info", "never", nullptr}); }

  // Replaces the whole service, so a test can move to another address between two sign-ins.
  void use_service(std::string base) { app.service = Service{std::move(base), std::nullopt}; }

  // Waits for the pending request's answer and settles it (the requests it starts stay pending).
  void settle() {
    ASSERT_TRUE(app.account_request);
    // Holding the slot keeps it alive, so a follow-up request's slot can't reuse its address and
    // look like the same request. The loop ends when nothing is pending or when another slot has
    // taken the place, which is what happens when a settled answer starts the next request. The
    // wait lasts about ten seconds at most.
    const auto slot = app.account_request->reply;
    for (int i = 0; i < 2000 && app.account_request && app.account_request->reply == slot; ++i) {
      settle_account_reply(app);
      if (app.account_request && app.account_request->reply == slot)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(app.account_request && app.account_request->reply == slot) << "no answer";
  }
  // Settles until nothing is pending.
  void settle_all() {
    // A flow can chain requests, such as a new guest account and then its character list. The
    // limit of ten keeps a flow that goes on starting requests from hanging the test.
    for (int i = 0; i < 10 && app.account_request; ++i) settle();
  }

  // An empty list is useful too: the pass still does its own work, such as storing the chosen
  // server.
  void run(std::vector<MenuCommand> commands) { run_menu_commands(app, std::move(commands)); }
  void type(size_t field, std::string text) { app.menu.set_field(field, std::move(text)); }
  // The field numbers are shared between forms: 0 is the email, 1 the password, 2 the name and 3
  // the repeated password. The password change uses 1 for the current password, 4 for the new one
  // and 5 for its repeat.
  void fill_register(const std::string& name, const std::string& email, const std::string& password) {
    type(2, name);
    type(0, email);
    type(1, password);
    type(3, password);
  }

  // The order of these members matters. `folder` must exist before `app_data` points APPDATA at
  // it, and both come before `app`, so the app lives and dies with its files in the temporary
  // folder. `log` comes first and so outlives everything that may still write to it.
  std::ostringstream log;
  testpeer::TempFolder folder;
  base::testing::ScopedEnv app_data{"APPDATA", folder.path().string()};
  testing::FakeNetwork network;
  App app;
};

// A poster that answers every path with the reply scripted for it and keeps what it was sent.
// Requests to a held path wait for their answer until the test lets them go.
class PosterTest : public FlowTest {
 protected:
  PosterTest() {
    // The handler runs on the server's threads while the test changes the script, so it works
    // under `mutex`. It counts the request before it waits, which lets a test see a held request
    // arrive, and it looks up the reply only after the wait, so a body scripted in the meantime is
    // the one sent. A path with no script gets a plain success.
    auto started = testpeer::TestHttpServer::start([this](const testpeer::TestHttpRequest& request) {
      std::unique_lock lock(mutex);
      ++received[request.target];
      // The wait gives up the lock, so `hold` and `script` can still get in. An empty `held`
      // matches no request path and so holds nothing.
      let_go.wait(lock, [&] { return held != request.target; });
      const auto scripted = replies.find(request.target);
      return scripted == replies.end() ? testpeer::TestHttpResponse{200, {}, "<Success/>"} : scripted->second;
    });
    // An EXPECT, because the ASSERT macros return from the function and can't be used in a
    // constructor.
    EXPECT_TRUE(started.ok());
    server = std::move(*started);
    use_service(server->base_url());
    script("/char/list", kChars);
  }
  // Lets go of a request a test left held. Its handler would otherwise wait forever while the
  // server is being taken down.
  ~PosterTest() override { hold(""); }
  // Only one path is held at a time: naming a new one frees requests held at the old one, and ""
  // frees everything. The change is made under the lock so that a waiting handler can't miss it.
  void hold(std::string path) {
    {
      std::lock_guard lock(mutex);
      held = std::move(path);
    }
    let_go.notify_all();
  }
  // How many requests to `path` reached the poster, answered or held.
  int received_at(const std::string& path) {
    const auto count = [&] {
      std::lock_guard lock(mutex);
      return received[path];
    };
    // Waits up to two seconds for the first request. Returning as soon as it arrived would miss a
    // duplicate close behind, hence the fixed pause that follows.
    for (int i = 0; i < 400 && count() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // time for a second one to arrive
    return count();
  }
  void script(const std::string& path, std::string body, int status = 200) {
    std::lock_guard lock(mutex);
    replies[path] = {status, {}, std::move(body)};
  }
  // The bodies the poster has received so far, by path, in order.
  std::vector<std::pair<std::string, std::string>> posted() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& request : server->requests()) out.emplace_back(request.target, request.body);
    return out;
  }
  // Gives up after about five seconds and returns what has arrived, be it fewer or more than
  // `count`, so the caller's comparison shows the difference.
  std::vector<std::pair<std::string, std::string>> posted_after_wait(size_t count) {
    for (int i = 0; i < 1000 && server->requests().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return posted();
  }
  void sign_in() {
    type(0, "a@b.c");
    type(1, "pw");
    log_in(app, false);
    settle_all();
    ASSERT_TRUE(app.menu.char_list);
  }

  // Guards `held`, `received` and `replies`, which the test's thread and the server's threads
  // share.
  std::mutex mutex;
  std::condition_variable let_go;
  std::string held;
  std::map<std::string, int> received;
  std::map<std::string, testpeer::TestHttpResponse> replies;
  // Declared last so that it is destroyed first: its handler uses the members above.
  std::unique_ptr<testpeer::TestHttpServer> server;
};

TEST_F(PosterTest, EveryRequestSendsItsFieldsInOrder) {
  sign_in();
  app.menu.remember_me = false;
  run({command(MenuCommand::Kind::DeleteChar, 4)});
  settle_all();
  MenuCommand skin = command(MenuCommand::Kind::BuySkin);
  skin.skin_type = 900;
  run({skin});
  settle_all();
  run({command(MenuCommand::Kind::BuyCharSlot)});
  settle_all();
  MenuCommand legends = command(MenuCommand::Kind::ShowLegends);
  legends.span_key = "week";
  run({legends});
  settle_all();
  // The span "recent" is not sent as a timespan. It goes to a path of its own with a count, as the
  // expected list shows.
  legends.span_key = "recent";
  run({legends});
  settle_all();
  MenuCommand memorial = command(MenuCommand::Kind::LegendsMemorial, 9);
  memorial.account_id = -3;  // char 9 of account -3
  run({memorial});
  settle_all();
  type(1, "pw");
  type(4, "new secret");
  type(5, "new secret");
  run({command(MenuCommand::Kind::ChangePassword)});
  settle_all();
  // Bodies are compared as whole strings, so the order of the fields and their encoding are both
  // fixed: "@" becomes %40 and the space in "new secret" becomes "+". The delete, both purchases
  // and the memorial are each followed by a fresh character list, while the legends and the
  // password change are not.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"/char/list", "guid=a%40b.c&password=pw"},
      {"/char/delete", "guid=a%40b.c&password=pw&charId=4"},
      {"/char/list", "guid=a%40b.c&password=pw"},
      {"/account/purchaseSkin", "guid=a%40b.c&password=pw&skinType=900"},
      {"/char/list", "guid=a%40b.c&password=pw"},
      {"/account/purchaseCharSlot", "guid=a%40b.c&password=pw"},
      {"/char/list", "guid=a%40b.c&password=pw"},
      {"/fame/list", "timespan=week"},
      {"/fame/recent", "count=20"},
      {"/char/fame", "accountId=-3&charId=9"},
      {"/char/list", "guid=a%40b.c&password=pw"},
      {"/account/changePassword", "guid=a%40b.c&password=pw&newPassword=new+secret"},
  };
  EXPECT_EQ(posted_after_wait(expected.size()), expected);
  // The new password replaces the old one in the credentials in use, so later requests sign in
  // with it without the player typing it again.
  EXPECT_EQ(app.credentials, (Credentials{"a@b.c", "new secret"}));
  EXPECT_EQ(app.menu.notice, "Password changed.");
  EXPECT_EQ(app.menu.skin_type, 900);
  // No log line carries a password or a request body.
  EXPECT_THAT(log.str(), Not(HasSubstr("pw")));
  EXPECT_THAT(log.str(), Not(HasSubstr("secret")));
}

TEST_F(PosterTest, AccountIdZeroSendsThePlayerBackToSignIn) {
  // The service answers an unknown email with a well-formed list whose account id is 0, not with
  // an error, so the sign-in has to look at the id itself.
  script("/char/list", "<Chars><Account><AccountId>0</AccountId></Account></Chars>");
  type(0, "nobody@b.c");
  type(1, "pw");
  run({command(MenuCommand::Kind::LogIn)});
  EXPECT_EQ(app.menu.screen, Screen::Busy);
  EXPECT_EQ(app.menu.busy_text, "Signing in…");
  settle();
  EXPECT_EQ(app.menu.notice, "No account uses that email.");
  EXPECT_TRUE(app.menu.notice_is_error);
  EXPECT_EQ(app.menu.screen, Screen::SignIn);
  // The cursor lands in the password field, and no credentials are kept from the failed attempt.
  EXPECT_EQ(app.menu.focused_field, 1u);
  EXPECT_FALSE(app.credentials);

  // The same answer to a refresh while a list is held is taken.
  script("/char/list", kChars);
  sign_in();
  script("/char/list", "<Chars><Account><AccountId>0</AccountId></Account></Chars>");
  refresh_char_list(app);
  settle();
  ASSERT_TRUE(app.menu.char_list);
  EXPECT_EQ(app.menu.char_list->account_id, 0);
}

TEST_F(PosterTest, AFailedRefreshDuringAResumedGameKeepsItsCredentials) {
  // A resumed game holds credentials but no character list yet.
  for (const char* answer :
       {"<Error>Account in use</Error>", "<Chars><Account><AccountId>0</AccountId></Account></Chars>"}) {
    SCOPED_TRACE(answer);
    script("/char/list", answer);
    app.credentials = Credentials{"a@b.c", "pw"};
    app.signin_flags.guest_account = true;
    app.set_session(Game::create(net::ConnectTarget{"127.0.0.1", std::nullopt, 2050}, proto::client::Hello{},
                                 world::CharacterChoice{world::CharacterChoice::Load{12}}, network.opener()));
    app.menu.screen = Screen::CharSelect;
    refresh_char_list(app);
    settle();
    EXPECT_EQ(app.credentials, (Credentials{"a@b.c", "pw"}));
    EXPECT_TRUE(app.signin_flags.guest_account);
    EXPECT_EQ(app.menu.screen, Screen::CharSelect);
  }
  // Without a game the same answer signs the player out, as before.
  app.session.reset();
  refresh_char_list(app);
  settle();
  EXPECT_FALSE(app.credentials);
}

TEST_F(PosterTest, AutoPlayWithOnlyDeadCharactersCreatesTheDefaultClass) {
  type(0, "a@b.c");
  type(1, "pw");
  // The only character in the list is dead, so there is none to load and auto-play falls back to
  // creating one. The log line shows the choice made: class 782 with no skin, on the first server.
  log_in(app, true);
  settle();
  EXPECT_THAT(log.str(), HasSubstr("Create { class_type: 782, skin_type: 0 } on Alpha"));
}

TEST_F(PosterTest, ASecondRequestReplacesThePendingOne) {
  sign_in();
  MenuCommand legends = command(MenuCommand::Kind::ShowLegends);
  legends.span_key = "all";
  script("/char/fame", "<Fame><BaseFame>10</BaseFame><TotalFame>12</TotalFame></Fame>");
  // Both commands run in one pass, so the legends' request is replaced before its answer can be
  // settled. Loading legends changes nothing in the account, so its answer is dropped and not kept
  // for later.
  run({legends, command(MenuCommand::Kind::OwnMemorial, 4)});
  ASSERT_TRUE(app.account_request);
  EXPECT_EQ(app.account_request->kind, AccountRequest::Kind::CharFame);
  EXPECT_EQ(app.menu.busy_text, "Reading the gravestone…");
  settle();
  EXPECT_EQ(app.menu.screen, Screen::Memorial);
  ASSERT_TRUE(app.menu.memorial);
  EXPECT_EQ(app.menu.memorial->total_fame, 12);
  EXPECT_TRUE(app.menu.memorial_from_graveyard);
  EXPECT_FALSE(app.menu.fame_list) << "the dropped legends answer was never settled";
}

// An output that takes every effect: the requests stay in the audio state's queue to be read.
struct SilentOutput final : SoundOutput {
  // Reports success without a sound. Music fails instead, which spares the test a looping player.
  base::Status play_once(const SoundBytes&, float) override { return {}; }
  base::Result<std::unique_ptr<LoopingPlayer>> play_looping(const SoundBytes&, float) override {
    return base::Error{"no music here"};
  }
};

TEST_F(PosterTest, AMemorialPlaysTheDeathScreenAndOneThatFailsSaysYouDied) {
  sign_in();
  // The last function hands out slots that nothing ever fills, so a requested sound stays in
  // `pending`, where the test can read its path and volume.
  app.audio.emplace(
      "http://127.0.0.1:1",
      [] { return base::Result<std::unique_ptr<SoundOutput>>(std::make_unique<SilentOutput>()); },
      [](std::string) { return std::make_shared<net::BytesReplySlot>(); });
  app.audio->open_output();
  script("/char/fame", "<Fame><BaseFame>10</BaseFame><TotalFame>12</TotalFame></Fame>");
  run({command(MenuCommand::Kind::OwnMemorial, 4)});
  // Ends once the memorial is settled. By then the follow-up character list is the pending
  // request, and it needs a settle of its own.
  settle();
  EXPECT_EQ(app.menu.screen, Screen::Memorial);
  ASSERT_EQ(app.audio->pending.size(), 1u);
  EXPECT_EQ(app.audio->pending[0].path, "sfx/death_screen");
  EXPECT_EQ(app.audio->pending[0].volume, 1.0f);
  ASSERT_TRUE(app.account_request);
  EXPECT_EQ(app.account_request->kind, AccountRequest::Kind::CharList) << "the list is asked for again";
  settle();

  // Cleared so that the check after the failing memorial can't see the sound of the first one.
  app.audio->pending.clear();
  script("/char/fame", "", 500);
  run({command(MenuCommand::Kind::OwnMemorial, 4)});
  settle();
  EXPECT_EQ(app.menu.notice,
            "You died. (The server couldn't do that right now (error 500). Try again in a minute.)");
  EXPECT_TRUE(app.menu.notice_is_error);
  EXPECT_EQ(app.menu.screen, Screen::CharSelect);
  EXPECT_TRUE(app.audio->pending.empty()) << "no death screen sound";
  ASSERT_TRUE(app.account_request);
  EXPECT_EQ(app.account_request->kind, AccountRequest::Kind::CharList);
}

// The service is slow: a second press of the same change sends nothing, the change keeps its
// answer when the player moves on to a screen that loads something, and the screens know it is
// on its way until it is answered.
TEST_F(PosterTest, AnAccountChangeInFlightIsSentOnceAndItsAnswerIsKept) {
  sign_in();
  MenuCommand skin = command(MenuCommand::Kind::BuySkin);
  skin.skin_type = 900;
  // For each change, `shown` reads its mark among the changes in flight and `settled` looks for
  // the effect that only its answer brings.
  const struct {
    MenuCommand change;
    const char* path;
    std::function<bool(const ChangesInFlight&)> shown;
    std::function<bool()> settled;
  } cases[] = {
      {command(MenuCommand::Kind::ChangePassword), "/account/changePassword",
       [](const ChangesInFlight& f) { return f.password; },
       [&] {
         return app.credentials == Credentials{"a@b.c", "new secret"};
       }},
      {skin, "/account/purchaseSkin", [](const ChangesInFlight& f) { return f.buying_skin(900); },
       [&] { return app.menu.skin_type == 900; }},
      {command(MenuCommand::Kind::BuyCharSlot), "/account/purchaseCharSlot",
       [](const ChangesInFlight& f) { return f.char_slot; },
       [&] { return app.menu.notice == "You have a new character slot."; }},
      {command(MenuCommand::Kind::DeleteChar, 4), "/char/delete",
       [](const ChangesInFlight& f) { return f.deleting(4); },
       [&] {
         // The list asked again after the delete; the legends' request, still on its way when the
         // list took its place, can reach the server after it.
         const auto sent = posted();
         const auto is = [](const char* path) { return [path](const auto& r) { return r.first == path; }; };
         // The search for the fresh list starts at the delete, because the sign-in has already
         // sent a "/char/list" of its own. If no delete was sent, both searches end at the end of
         // the list and the check fails.
         const auto deleted = std::find_if(sent.begin(), sent.end(), is("/char/delete"));
         return std::find_if(deleted, sent.end(), is("/char/list")) != sent.end();
       }},
  };
  MenuCommand legends = command(MenuCommand::Kind::ShowLegends);
  legends.span_key = "week";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    type(1, "pw");
    type(4, "new secret");
    type(5, "new secret");
    // Held before the change is sent, so its answer can't arrive while the second press and the
    // legends' request are being tried.
    hold(c.path);
    run({c.change});
    run({c.change});
    ASSERT_TRUE(c.shown(changes_in_flight(app)));
    // The legends become the pending request, and the change moves to `unanswered_changes`, where
    // it still counts as in flight.
    run({legends});  // another request takes the pending place
    EXPECT_TRUE(c.shown(changes_in_flight(app)));
    hold("");
    // Each call settles at most one answer, so the loop goes on until both the pending place and
    // the replaced changes are empty. That includes the follow-up lists the answers start.
    for (int i = 0; i < 1000 && (app.account_request || !app.unanswered_changes.empty()); ++i) {
      settle_account_reply(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Counted once every request is through: a second send would wait behind the held first one.
    EXPECT_EQ(received_at(c.path), 1) << "sent once";
    EXPECT_FALSE(c.shown(changes_in_flight(app)));
    EXPECT_TRUE(c.settled()) << "the answer was settled";
    // The password case leaves "new secret" in the credentials. The old pair is put back so that
    // each round starts alike.
    app.credentials = Credentials{"a@b.c", "pw"};
  }
  // A bought skin is owned at once, before the fresh character list arrives: never offered again.
  hold("/char/list");
  skin.skin_type = 901;
  run({skin});
  settle();
  EXPECT_THAT(app.menu.char_list->owned_skins, ::testing::Contains(901));
  hold("");
  settle_all();

  // Signing out drops what is still on its way.
  hold("/account/purchaseCharSlot");
  // One pass puts a request in each place: the legends are pending and the purchase, still held,
  // is among the replaced changes. Signing out has to empty both.
  run({command(MenuCommand::Kind::BuyCharSlot), legends, command(MenuCommand::Kind::LogOut)});
  EXPECT_FALSE(app.account_request);
  EXPECT_TRUE(app.unanswered_changes.empty());
}

TEST_F(PosterTest, AFailedLegendsLoadKeepsItsErrorUntilTheNextTry) {
  // The message is made from the status code. The body of a failed answer is not shown to the
  // player.
  script("/fame/list", "down for maintenance", 503);
  MenuCommand legends = command(MenuCommand::Kind::ShowLegends);
  legends.span_key = "month";
  run({legends});
  settle();
  EXPECT_EQ(app.menu.legends_error,
            "The server couldn't do that right now (error 503). Try again in a minute.");
  script("/fame/list", "<FameList/>");
  run({legends});
  // The old error goes as soon as the new request is sent, before any answer has come.
  EXPECT_FALSE(app.menu.legends_error);
  settle();
  EXPECT_FALSE(app.menu.legends_error);
  // An empty list is a loaded one: the optional holds a value with no entries, which differs from
  // legends not loaded yet.
  ASSERT_TRUE(app.menu.fame_list);
  EXPECT_TRUE(app.menu.fame_list->empty());
}

TEST_F(PosterTest, LoggingOutEmptiesEveryField) {
  // Fills fields 0 to 5 between here and the sign-in, so the loop below checks fields that really
  // held text, old and new passwords among them.
  fill_register("Slowpoke", "slow@b.c", "secret1");
  type(4, "secret2");
  type(5, "secret2");
  sign_in();
  run({command(MenuCommand::Kind::LogOut)});
  for (size_t field = 0; field < MenuState::kFieldCount; ++field)
    EXPECT_EQ(app.menu.fields[field].text, "") << "field " << field;
}

TEST_F(PosterTest, RegisteringAsAGuestSendsTheGuestPair) {
  script("/account/guest", "<Guest><GUID>guest-1</GUID><Password>gpw</Password></Guest>");
  // The folder is fresh and holds no saved guest, so the app first asks for a new account, saves
  // the pair it gets and then signs in with it.
  run({command(MenuCommand::Kind::PlayAsGuest)});
  EXPECT_EQ(app.menu.busy_text, "Making you a guest account…");
  settle_all();
  EXPECT_EQ(read_saved_guest(), (Credentials{"guest-1", "gpw"}));
  EXPECT_TRUE(app.menu.guest);
  EXPECT_EQ(app.menu.screen, Screen::CharSelect);

  fill_register("Newbie", "new@b.c", "secret1");
  run({command(MenuCommand::Kind::Register)});
  EXPECT_EQ(app.menu.busy_text, "Saving your progress…");
  settle();  // the registration; the sign-in it starts stays pending
  EXPECT_FALSE(read_saved_guest()) << "the upgraded guest is forgotten";
  settle_all();
  const auto requests = posted_after_wait(4);
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0], (std::pair<std::string, std::string>{"/account/guest", ""}));
  EXPECT_EQ(requests[1].second, "guid=guest-1&password=gpw");
  EXPECT_EQ(requests[2].first, "/account/register");
  // The guest's pair goes in `guid` and `password`, which ties the registration to the account
  // being played, and the new sign-in goes in `newGuid` and `newPassword`.
  EXPECT_EQ(requests[2].second,
            "guid=guest-1&password=gpw&newGuid=new%40b.c&newPassword=secret1&name=Newbie");
  EXPECT_EQ(requests[3].second, "guid=new%40b.c&password=secret1");
  EXPECT_EQ(app.credentials, (Credentials{"new@b.c", "secret1"}));
  EXPECT_FALSE(app.menu.guest);
}

TEST_F(PosterTest, RegisteringANewAccountSendsNoPassword) {
  fill_register("Newbie", "new@b.c", "secret1");
  run({command(MenuCommand::Kind::Register)});
  EXPECT_EQ(app.menu.busy_text, "Creating your account…");
  script("/account/register", "<Error>Duplicated name</Error>");
  settle();
  EXPECT_EQ(app.menu.notice, "That name is taken. Choose another.");
  EXPECT_EQ(app.menu.screen, Screen::Register);
  EXPECT_EQ(app.menu.focused_field, 2u);
  // Without a guest there is no pair to send: `guid` repeats the new email and `password` is
  // empty. The chosen password travels only as `newPassword`.
  EXPECT_EQ(posted_after_wait(1)[0].second,
            "guid=new%40b.c&password=&newGuid=new%40b.c&newPassword=secret1&name=Newbie");
}

TEST_F(PosterTest, ASavedGuestIsUsedAndKeptThroughAServerFault) {
  // With a guest already saved, playing as a guest signs in with that pair and asks for no new
  // account. Losing the pair to a passing server fault would cost the player the guest's progress,
  // so only an error from the service itself deletes it.
  save_guest(Credentials{"guest-9", "gpw"});
  script("/char/list", "oops", 500);
  run({command(MenuCommand::Kind::PlayAsGuest)});
  EXPECT_EQ(app.menu.busy_text, "Entering as a guest…");
  settle();
  EXPECT_EQ(app.menu.notice, "The server couldn't do that right now (error 500). Try again in a minute.");
  EXPECT_EQ(read_saved_guest(), (Credentials{"guest-9", "gpw"}));
  // An answer that is not a character list is a server fault too.
  script("/char/list", "<Html/>");
  run({command(MenuCommand::Kind::PlayAsGuest)});
  settle();
  EXPECT_EQ(read_saved_guest(), (Credentials{"guest-9", "gpw"}));
  const auto requests = posted_after_wait(2);
  EXPECT_EQ(requests[0], (std::pair<std::string, std::string>{"/char/list", "guid=guest-9&password=gpw"}));
  for (const auto& request : requests) EXPECT_NE(request.first, "/account/guest");
}

TEST_F(PosterTest, TheChosenServerIsStoredOnceAndOnOneLine) {
  sign_in();
  // No command and no choice by the player: the pass alone stores the first server's name.
  run({});
  EXPECT_EQ(app.settings.preferredServer, "Alpha");
  // With the file removed, any write would bring it back, so its absence shows that an unchanged
  // choice is not written again.
  std::filesystem::remove(*store_file_path("settings"));
  run({});
  EXPECT_FALSE(std::filesystem::exists(*store_file_path("settings"))) << "no write without a change";
  // The settings file has one key per line, so a line break in a server's name would start a line
  // of its own. Line breaks are dropped and the equals sign stays: "Be\nta\r=x" is stored as
  // "Beta=x".
  app.menu.char_list->servers[1].name = "Be\nta\r=x";
  app.menu.chosen_server = 1;
  run({});
  EXPECT_EQ(app.settings.preferredServer, "Beta=x");
  std::ifstream file(*store_file_path("settings"));
  std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_THAT(text, HasSubstr("preferredServer=Beta=x\n"));
  EXPECT_THAT(text, Not(HasSubstr("\nta")));
}

TEST_F(PosterTest, WindowsAndQuit) {
  // State left from earlier use: a key being captured, a scrolled changelog and a toast. Opening
  // the windows has to reset all three.
  app.options.capture_action = action::moveUp;
  app.changelog.scroll = 5;
  app.changelog.toast_text = "Updated to version 1.2.8";
  run({command(MenuCommand::Kind::OpenOptions), command(MenuCommand::Kind::OpenChangelog),
       command(MenuCommand::Kind::Quit)});
  EXPECT_TRUE(app.options.open);
  EXPECT_FALSE(app.options.capturing());
  EXPECT_TRUE(app.changelog.open);
  EXPECT_EQ(app.changelog.scroll, 0u);
  EXPECT_FALSE(app.changelog.toast_text);
  EXPECT_TRUE(app.quit);
}

// Against the loopback account service.
class ServiceTest : public FlowTest {
 protected:
  ServiceTest() {
    // The service sells what the game data offers; these flows buy skin 801.
    auto started = account_service::AccountService::start({.skin_prices = {{801, 100}}});
    EXPECT_TRUE(started.ok());
    service = std::move(*started);
    use_service(service->base_url());
  }
  std::unique_ptr<account_service::AccountService> service;
};

TEST_F(ServiceTest, ARefusedPortKeepsTheSavedGuest) {
  // Replaces the loopback service with a port where nothing listens. The connection fails, which
  // says nothing about the guest account, so the saved pair must stay.
  use_service("http://127.0.0.1:1");
  save_guest(Credentials{"guest-x", "gpw"});
  run({command(MenuCommand::Kind::PlayAsGuest)});
  settle();
  EXPECT_EQ(app.menu.notice, "Can't reach the server. Check your internet connection and try again.");
  EXPECT_EQ(read_saved_guest(), (Credentials{"guest-x", "gpw"}));
  EXPECT_FALSE(app.credentials);
}

TEST_F(ServiceTest, AnErrorAnswerDeletesTheSavedGuest) {
  // The service has never heard of this guest and answers with an error. That is a refusal, so the
  // saved pair is useless and is deleted.
  save_guest(Credentials{"guest-unknown", "gpw"});
  run({command(MenuCommand::Kind::PlayAsGuest)});
  settle();
  EXPECT_EQ(app.menu.notice, "Wrong email or password.");
  EXPECT_FALSE(read_saved_guest());
  EXPECT_FALSE(app.credentials);
}

TEST_F(ServiceTest, RememberMeOffDeletesTheSavedSignIn) {
  const Credentials tester{"tester@zarnhollow.test", "lantern"};
  type(0, tester.first);
  type(1, tester.second);
  run({command(MenuCommand::Kind::LogIn)});
  settle();
  // Remembering is on by default, so the first sign-in is saved without the test asking for it.
  EXPECT_EQ(read_saved_login(), tester);

  app.menu.remember_me = false;
  type(0, tester.first);
  type(1, tester.second);
  run({command(MenuCommand::Kind::LogIn)});
  settle();
  ASSERT_TRUE(app.menu.char_list);
  EXPECT_FALSE(read_saved_login());
  // The file itself goes; it is not left behind empty.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Quillmoor-pc/login.txt"));
}

TEST_F(ServiceTest, APasswordChangeRewritesOnlyTheMatchingSavedSignIn) {
  // The three fields are typed again for every change. One settle is enough, because a password
  // change starts no further request.
  const auto change = [&](const std::string& from, const std::string& to) {
    type(1, from);
    type(4, to);
    type(5, to);
    run({command(MenuCommand::Kind::ChangePassword)});
    settle();
  };
  type(0, "tester@zarnhollow.test");
  type(1, "lantern");
  run({command(MenuCommand::Kind::LogIn)});
  settle();
  EXPECT_EQ(read_saved_login(), (Credentials{"tester@zarnhollow.test", "lantern"}));

  change("lantern", "lantern2");
  EXPECT_EQ(app.menu.notice, "Password changed.");
  EXPECT_EQ(read_saved_login(), (Credentials{"tester@zarnhollow.test", "lantern2"}));

  // The saved sign-in now belongs to another account than the one in use. The change must still
  // work, but it may not write the new password over that pair.
  save_login(Credentials{"second@zarnhollow.test", "ember"});
  change("lantern2", "lantern3");
  EXPECT_EQ(app.menu.notice, "Password changed.");
  EXPECT_EQ(read_saved_login(), (Credentials{"second@zarnhollow.test", "ember"}))
      << "another account's sign-in";

  save_login(std::nullopt);
  change("lantern3", "lantern4");
  EXPECT_FALSE(read_saved_login()) << "no saved sign-in is made";

  // The earlier changes went through one after another, so "lantern4" is the current password
  // here. A refused change leaves the credentials as they were.
  change("wrong", "lantern5");
  EXPECT_EQ(app.menu.notice, "Wrong email or password.");
  EXPECT_EQ(app.credentials, (Credentials{"tester@zarnhollow.test", "lantern4"}));
}

TEST_F(ServiceTest, GuestPlayRegistrationAndPurchases) {
  run({command(MenuCommand::Kind::PlayAsGuest)});
  settle_all();
  ASSERT_TRUE(app.menu.char_list);
  EXPECT_TRUE(app.menu.guest);
  ASSERT_TRUE(read_saved_guest());

  fill_register("Newbie", "newbie@zarnhollow.test", "secret1");
  run({command(MenuCommand::Kind::Register)});
  settle_all();
  EXPECT_EQ(app.menu.screen, Screen::CharSelect);
  EXPECT_FALSE(app.menu.guest);
  EXPECT_FALSE(read_saved_guest());
  EXPECT_EQ(read_saved_login(), (Credentials{"newbie@zarnhollow.test", "secret1"}));

  // Read before the purchase, because the fresh list replaces the old count.
  const int32_t slots = app.menu.char_list->max_num_chars;
  run({command(MenuCommand::Kind::BuyCharSlot)});
  // Settles the purchase alone, so its notice is read before the character list is answered. The
  // next settle_all brings the list with the higher count.
  settle();
  EXPECT_EQ(app.menu.notice, "You have a new character slot.");
  settle_all();
  EXPECT_EQ(app.menu.char_list->max_num_chars, slots + 1);
  MenuCommand skin = command(MenuCommand::Kind::BuySkin);
  skin.skin_type = 801;
  run({skin});
  settle();
  EXPECT_EQ(app.menu.notice, "Skin bought.");
  settle_all();
  EXPECT_THAT(app.menu.char_list->owned_skins, ::testing::Contains(801));

  run({command(MenuCommand::Kind::LogOut)});
  EXPECT_EQ(app.menu.screen, Screen::MainMenu);
  EXPECT_FALSE(read_saved_login());
}

TEST_F(ServiceTest, AGuestsFailedSignInReturnsToTheFormAndKeepsTheGuest) {
  run({command(MenuCommand::Kind::PlayAsGuest)});
  settle_all();
  ASSERT_TRUE(app.menu.char_list);
  // A copy taken before the attempts, to compare with what is in use and with what is saved after
  // each of them.
  const std::optional<Credentials> guest = app.credentials;
  ASSERT_TRUE(guest);
  const int32_t guest_account = app.menu.char_list->account_id;

  // A wrong password and an unknown email give the same message here. In both cases the guest's
  // credentials, flag, list and saved pair stay in use, so the player can go back to the guest's
  // game.
  for (const char* email : {"tester@zarnhollow.test", "nobody@zarnhollow.test"}) {
    SCOPED_TRACE(email);
    app.menu.show(Screen::SignIn);
    type(0, email);
    type(1, "not the password");
    run({command(MenuCommand::Kind::LogIn)});
    EXPECT_EQ(app.menu.busy_text, "Signing in…");
    settle_all();
    EXPECT_EQ(app.menu.screen, Screen::SignIn);
    EXPECT_EQ(app.menu.notice, "Wrong email or password.");
    EXPECT_TRUE(app.menu.notice_is_error);
    EXPECT_EQ(app.menu.focused_field, 1u);
    EXPECT_EQ(app.credentials, guest);
    EXPECT_TRUE(app.signin_flags.guest_account);
    EXPECT_TRUE(app.menu.guest);
    ASSERT_TRUE(app.menu.char_list);
    EXPECT_EQ(app.menu.char_list->account_id, guest_account);
    EXPECT_EQ(read_saved_guest(), guest);
  }

  type(1, "lantern");
  type(0, "tester@zarnhollow.test");
  run({command(MenuCommand::Kind::LogIn)});
  settle_all();
  EXPECT_EQ(app.menu.screen, Screen::CharSelect);
  EXPECT_EQ(app.credentials, (Credentials{"tester@zarnhollow.test", "lantern"}));
  EXPECT_FALSE(app.menu.guest);
}

TEST_F(PosterTest, ASignInOverAGuestThatNamesNoAccountIsRefused) {
  app.credentials = Credentials{"guest-g", "gpw"};
  app.signin_flags.guest_account = true;
  // The guest's state is set up by hand, with account 3 in the list. A refresh would take a list
  // with account id 0 while another is held, but a sign-in with another email may not, or the
  // guest's list would be replaced by one of no account.
  app.menu.char_list.emplace();
  app.menu.char_list->account_id = 3;
  app.menu.show(Screen::SignIn);
  script("/char/list", "<Chars><Account><AccountId>0</AccountId></Account></Chars>");
  type(0, "a@b.c");
  type(1, "pw");
  log_in(app, false);
  settle();
  EXPECT_EQ(app.menu.notice, "No account uses that email.");
  EXPECT_EQ(app.menu.screen, Screen::SignIn);
  EXPECT_EQ(app.credentials, (Credentials{"guest-g", "gpw"}));
  EXPECT_EQ(app.menu.char_list->account_id, 3);
}

TEST_F(FlowTest, AServersOwnFaultIsNotBlamedOnThePlayersNetwork) {
  using testpeer::TestHttpResponse;
  const auto serve = [](testpeer::TestHttpHandler handler, testpeer::TestHttpServerOptions options = {}) {
    auto started = testpeer::TestHttpServer::start(std::move(handler), std::move(options));
    EXPECT_TRUE(started.ok());
    return std::move(*started);
  };
  // Declared before `redirecting`, whose handler reads its address, so it outlives that server. It
  // records whatever reaches it, which the last check relies on.
  auto elsewhere = serve([](const testpeer::TestHttpRequest&) { return TestHttpResponse{200, {}, kChars}; });
  auto huge = serve([](const testpeer::TestHttpRequest&) {
    // Eleven megabytes of spaces inside the root element, more than the client agrees to read.
    return TestHttpResponse{200, {}, "<Chars>" + std::string(11 * 1024 * 1024, ' ')};
  });
  auto redirecting = serve([&](const testpeer::TestHttpRequest&) {
    // Status 308 tells a client to repeat the same method and body at the new address. Following
    // it would hand the email and password to another origin.
    return TestHttpResponse{308, {{"Location", elsewhere->base_url() + "/char/list"}}, ""};
  });
  // A certificate from an authority this client was never told to trust.
  const auto certificates = testpeer::make_test_certificates(folder.path(), {"127.0.0.1"}, "unknown");
  ASSERT_TRUE(certificates.ok());
  testpeer::TestHttpServerOptions tls;
  tls.tls = testpeer::TestTlsFiles{certificates->cert_file, certificates->key_file};
  auto untrusted = serve(
      [](const testpeer::TestHttpRequest&) {
        return TestHttpResponse{200, {}, kChars};
      },
      tls);

  // Each fault gets a message of its own. Only the port that refuses the connection tells the
  // player to check the internet connection.
  const std::pair<std::string, std::string> cases[] = {
      {huge->base_url(), "The server's reply was too large to read. Try again in a minute."},
      {untrusted->base_url(), "The server's certificate couldn't be verified. Check the server's address."},
      {redirecting->base_url(), "The server redirected the request elsewhere. Try again in a minute."},
      {"http://127.0.0.1:1", "Can't reach the server. Check your internet connection and try again."},
  };
  for (const auto& [base, message] : cases) {
    SCOPED_TRACE(base);
    use_service(base);
    type(0, "a@b.c");
    type(1, "pw");
    log_in(app, false);
    settle();
    EXPECT_EQ(app.menu.notice, message);
    EXPECT_EQ(app.menu.screen, Screen::SignIn);
  }
  EXPECT_TRUE(elsewhere->requests().empty()) << "the form never went to the other origin";
}

}  // namespace
}  // namespace qlm::app
