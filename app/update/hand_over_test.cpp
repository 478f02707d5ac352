// The hand-over driven through the real process code: a small stand-in for the new version
// (hand_over_child_main.cpp) confirms, fails to, crashes or stays silent, and the running client
// quits or carries on, following a parked world change after a failure.

#include "update/hand_over_game.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "base/log.hpp"
#include "base/testing/scoped_env.hpp"
#include "base/testing/test_process.hpp"
#include "base/thread.hpp"
#include "release/version.hpp"
#include "session/session_fixture.hpp"
#include "testpeer/temp_folder.hpp"

namespace qlm::app {
namespace {

using namespace testing;
using base::testing::kKilledStatus;
using base::testing::ScopedEnv;
using base::testing::TestProcess;
using ::testing::HasSubstr;
using ::testing::Not;

// Holds the state the hand-over functions work on, so a test can start an attempt, run frames and
// read the result. Two ends are possible: a confirmed attempt sets quit and stays in hand_over,
// while a failed one sets failed and leaves hand_over idle.
struct HandOverTest : SessionFixture {
  std::ostringstream log_lines;
  std::shared_ptr<UpdaterShared> shared = std::make_shared<UpdaterShared>();
  UpdaterHandle updater{QLM_HAND_OVER_CHILD, shared, nullptr};
  HandOver hand_over;
  bool failed = false;
  bool quit = false;
  std::optional<Game> session;
  int32_t now_ms = 10'000;
  std::vector<std::string> args{"zarnhollow"};
  WindowState window{-8, 20, 1280, 800, false, false};

  // The log goes into log_lines at info level, since the tests read outcomes from it. The update
  // state must be Ready, because a hand-over starts only when an installed version is waiting.
  void SetUp() override {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_lines);
    base::init_logging({"info", "never", sink});
    set_update_state(*shared, {UpdateState::Ready{"1.3.0"}});
  }
  void TearDown() override {
    // An attempt still running is dropped first, which joins its pipe threads. Logging is then
    // switched away from the sink, which refers to log_lines and must not be used once that member
    // is gone.
    hand_over.running.reset();
    base::init_logging({"off", "never", nullptr});
  }

  // Built afresh for each use, yet changes made through it show up in the fixture's own members,
  // so the tests check those.
  HandOverApp app() { return {hand_over, failed, quit, session, now_ms}; }
  NewVersionSource source(std::optional<std::string> mode) {
    NewVersionSource s{&updater, window, std::nullopt, args};
    if (mode) s.credentials = std::pair<std::string, std::string>{*mode, "hunter2"};
    return s;
  }
  void start(std::optional<std::string> mode, std::optional<ResumeGame> game = std::nullopt) {
    HandOverApp a = app();
    hand_over_to_new_version(a, source(std::move(mode)), std::move(game));
  }
  // Frame after frame, on the real clock, until the hand-over is confirmed or has failed.
  void watch_until_settled() {
    // The limit keeps a stuck child from hanging the run: the loop ends and the caller's checks
    // fail instead.
    const auto give_up = HandOverClock::now() + std::chrono::seconds(20);
    // Both conditions are needed: a confirmed hand-over is never idle, so only quit ends the loop
    // then, while a failure shows as idle.
    while (!quit && !hand_over.idle() && HandOverClock::now() < give_up) {
      HandOverApp a = app();
      watch_hand_over(a, HandOverClock::now());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string logged() const { return log_lines.str(); }

  // The session in a world, with a server's change of world held back for the hand-over.
  void park_a_world_change() {
    enter(0);
    // With this flag set, the Reconnect below is kept in parked_reconnect instead of being
    // followed at once.
    game.hand_over_at_portal = true;
    deliver(proto::server::Reconnect{"Dungeon", "10.0.0.9", 2060, 77, 1234, {9, 8, 7}}, 10);
    ASSERT_TRUE(game.parked_reconnect);
    // The game is moved, so from here on a test must use session and no longer game.
    session.emplace(std::move(game));
  }
};

TEST_F(HandOverTest, AConfirmationWithSpacesOrCrlfQuitsAndLogsTheTakeOver) {
  for (const char* mode : {"shown", "shown-spaces", "shown-crlf"}) {
    // Clearing the log makes the checks below match this round's lines only, not those of an
    // earlier mode.
    log_lines.str("");
    quit = false;
    start(mode);
    ASSERT_FALSE(hand_over.idle()) << logged();
    EXPECT_THAT(logged(), HasSubstr(" quillmoor::update: updates: started the new version (pid " +
                                    std::to_string(hand_over.running->child.id()) + ")"));
    watch_until_settled();
    EXPECT_TRUE(quit) << mode;
    EXPECT_FALSE(failed);
    EXPECT_FALSE(hand_over.idle()) << "the hand-over stays running until the program ends";
    EXPECT_THAT(logged(), HasSubstr("info  quillmoor: updates: the new version took over"));
    // A confirmed attempt doesn't clear itself, so it is dropped by hand before the next mode
    // starts.
    hand_over.running.reset();
  }
}

TEST_F(HandOverTest, ANearMissIsNoConfirmationAndTheEndOfTheChildFails) {
  // The child ends with code 0 in both modes, and that must still count as a failure: a normal
  // exit doesn't replace the confirmation.
  for (const char* mode : {"Shown", "shown-dot"}) {
    log_lines.str("");
    failed = false;
    start(mode);
    watch_until_settled();
    EXPECT_FALSE(quit) << mode;
    EXPECT_TRUE(failed);
    EXPECT_TRUE(hand_over.idle());
    EXPECT_THAT(logged(), HasSubstr("warning quillmoor: updates: the new version stopped (exit code: 0)"));
  }
}

TEST_F(HandOverTest, AnExitAndACrashGiveTheirExitTexts) {
#ifdef _WIN32
  const char* const aborted = "exit code: 3";  // the C runtime's abort
#else
  // A process ended by abort has no exit code of its own, so the text gives the signal, SIGABRT,
  // which is 6.
  const char* const aborted = "exit code: signal 6";
#endif
  const std::pair<const char*, const char*> cases[] = {{"exit0", "exit code: 0"}, {"crash", aborted}};
  for (const auto& [mode, text] : cases) {
    log_lines.str("");
    failed = false;
    start(mode);
    watch_until_settled();
    EXPECT_TRUE(failed) << mode;
    EXPECT_FALSE(quit);
    EXPECT_THAT(logged(), HasSubstr(std::string("updates: the new version stopped (") + text + ")"));
    EXPECT_THAT(logged(), Not(HasSubstr("took over")));
  }
}

TEST_F(HandOverTest, ASilentChildIsWaitedForTheWholeLimitThenTerminated) {
  enter(0);
  session.emplace(std::move(game));
  start("silent");
  ASSERT_FALSE(hand_over.idle());
  // The process is taken hold of while running still knows its id. The time-out below clears
  // running, and the test must still be able to see how the child ended.
  auto child = TestProcess::adopt(hand_over.running->child.id());
  ASSERT_TRUE(child) << child.error().text;
  const HandOverClock::time_point started = hand_over.running->started;
  HandOverApp a = app();
  // The time is passed in, so the whole limit is tested without waiting for it. The comparison is
  // strict: at started + kHandOverLimit the attempt goes on, and one millisecond later it fails.
  watch_hand_over(a, started + kHandOverLimit);
  EXPECT_FALSE(hand_over.idle()) << "exactly the limit still waits";
  EXPECT_FALSE(failed);
  watch_hand_over(a, started + kHandOverLimit + std::chrono::milliseconds(1));
  EXPECT_TRUE(hand_over.idle());
  EXPECT_TRUE(failed);
  EXPECT_THAT(logged(), HasSubstr("warning quillmoor: updates: the new version took too long to start"));
  // Waiting on the process itself proves that the time-out terminated the child and didn't merely
  // forget it.
  EXPECT_EQ(child->wait(std::chrono::seconds(20)), kKilledStatus);
  // With a session open, the player is told in the chat. The line carries the current now_ms, so
  // it counts as new.
  ASSERT_FALSE(session->chat.empty());
  const ChatLine& line = session->chat.back();
  EXPECT_EQ(line.name, "*Error*");
  EXPECT_EQ(line.text, "The new version couldn't start; it will the next time you open the game.");
  EXPECT_EQ(line.stars, -1);
  EXPECT_EQ(line.time, now_ms);
}

TEST_F(HandOverTest, AFailureFollowsTheParkedWorldChangeWithTheNexusAsFallBack) {
  park_a_world_change();
  // The destination comes from the parked Reconnect, with the character's id added, and must be
  // read before a failure uses up the parked change.
  const std::optional<ResumeGame> destination = resume_game_of(*session);
  ASSERT_TRUE(destination);
  EXPECT_EQ(*destination, (ResumeGame{"10.0.0.9", 2060, 77, 1234, {9, 8, 7}, kCharId, "Dungeon"}));
  // Counted beforehand, so that the checks can tell the connections made after the failure from
  // those of the fixture.
  const size_t connections = network.connections.size();
  start("exit0", destination);
  watch_until_settled();
  ASSERT_TRUE(failed);
  EXPECT_FALSE(session->parked_reconnect);
  EXPECT_FALSE(session->hand_over_at_portal);
  // Set because the change was delayed by the failed attempt: if the server now refuses, the
  // session goes to the Nexus. A start that fails at once leaves it false.
  EXPECT_TRUE(session->nexus_if_refused);
  ASSERT_EQ(network.connections.size(), connections + 1) << "the old version makes the change itself";
  EXPECT_EQ(link().target.host, "10.0.0.9");
  EXPECT_EQ(link().target.port, 2060);
  // The first packet on the new connection must carry the game id and key of the parked Reconnect,
  // 77 and {9, 8, 7}.
  const auto hello = std::get<proto::client::Hello>(link().sent.at(0));
  EXPECT_EQ(hello.game_id, 77);
  EXPECT_EQ(hello.key, (proto::Bytes{9, 8, 7}));
  EXPECT_EQ(session->status, "Entering Dungeon…");
  EXPECT_EQ(session->chat.back().name, "*Error*");
  // That server refuses before the world is entered: the player lands in the Nexus instead.
  link().push_packet(proto::server::Failure{0, "bad key"});
  session->update(20, defs);
  EXPECT_EQ(session->status, "Entering Nexus…");
  // One connection went to the dungeon's server and the second to the Nexus.
  EXPECT_EQ(network.connections.size(), connections + 2);
}

TEST_F(HandOverTest, AStartThatFailsFollowsTheParkedChangeAtOnceWithoutNexusOrChat) {
  park_a_world_change();
  updater.exe_path = "/nonexistent/zarnhollow";
  const size_t chat_lines = session->chat.size();
  // The failure is settled within this call, so no frames are watched. As no time was lost, the
  // parked change is followed as an ordinary one, with no error line in the chat.
  start("shown", resume_game_of(*session));
  EXPECT_TRUE(hand_over.idle());
  EXPECT_TRUE(failed);
#ifdef _WIN32
  // Windows gives this text in the system's language, so it is looked up rather than written out.
  const std::string missing = std::system_category().message(3);  // ERROR_PATH_NOT_FOUND
#else
  const std::string missing = "No such file or directory";
#endif
  EXPECT_THAT(logged(), HasSubstr("warning quillmoor: updates: /nonexistent/zarnhollow: " + missing));
  EXPECT_FALSE(session->parked_reconnect);
  EXPECT_FALSE(session->nexus_if_refused);
  EXPECT_EQ(session->status, "Entering Dungeon…");
  EXPECT_EQ(link().target.host, "10.0.0.9");
  EXPECT_EQ(session->chat.size(), chat_lines);
}

TEST_F(HandOverTest, TheRecordGoesWholeThroughStandardInputAndOnlyTheHandOverArgumentsFollow) {
  testpeer::TempFolder folder;
  const std::string echo = (folder / "echo.txt").string();
  const ScopedEnv echo_to("QLM_HAND_OVER_ECHO", echo);
  // Of these arguments only --account and its value are passed on, behind --resume. The value has
  // spaces and non-ASCII letters to show that it arrives as one unchanged argument.
  args = {"zarnhollow", "--no-update", "--account", "https://acc.example/a b/Zo\u00eb \u5317", "--stay"};
  enter(0);
  // More than a pipe holds at once, so the writer has to wait for the reader.
  for (int i = 0; i < 200; ++i)
    game.add_chat_line("Al", "", std::string(1000, char('a' + i % 26)), 1, 2, 3, i);
  session.emplace(std::move(game));
  start("echo");
  watch_until_settled();
  ASSERT_TRUE(quit) << logged();
  hand_over.running.reset();

  // The expected record is built with the same helpers the program uses, so this test covers the
  // transport and the arguments; the exact text of a record is checked in the next test. The game
  // stays unset, as start was given none.
  Resume expected;
  expected.from_version = std::string(release::client_version());
  expected.email = "echo";
  expected.password = "hunter2";
  expected.window = window;
  expected.chat = resume_chat_of(session->chat, now_ms);
  ASSERT_EQ(expected.chat.size(), 200u);
  // The first line was added at time 0, so at now_ms 10'000 its age is the full 10'000.
  EXPECT_EQ(expected.chat.front().age, now_ms);
  std::ifstream in(echo, std::ios::binary);
  const std::string received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The echo file holds the record, which ends with its own line break, then one argument per
  // line.
  EXPECT_EQ(received, resume_line(expected) + "--resume\n--account\nhttps://acc.example/a b/Zo\u00eb \u5317\n");
  // Neither the password nor chat text may reach the log; "aaaa" would match the first chat line,
  // made of 1000 times 'a'.
  EXPECT_THAT(logged(), Not(HasSubstr("hunter2")));
  EXPECT_THAT(logged(), Not(HasSubstr("aaaa")));
}

TEST_F(HandOverTest, AMenuHandOverWithoutAnAccountSendsTheBareRecord) {
  testpeer::TempFolder folder;
  const std::string echo = (folder / "echo.txt").string();
  const ScopedEnv echo_to("QLM_HAND_OVER_ECHO", echo);
  start(std::nullopt);
  watch_until_settled();
  ASSERT_TRUE(quit) << logged();
  hand_over.running.reset();
  std::ifstream in(echo, std::ios::binary);
  std::string first;
  std::getline(in, first);
  // Written out literally, so a change to a key, the order or the way empty values are written
  // shows up here. A missing account gives empty strings, a missing game gives null.
  EXPECT_EQ(
      first,
      R"({"from_version":"1.2.8","email":"","password":"","game":null,)"
      R"("window":{"x":-8,"y":20,"width":1280,"height":800,"maximized":false,"fullscreen":false},"chat":[]})");
}

// Lacking either one is no failure: nothing is logged and failed stays false, so a later attempt
// remains possible.
TEST_F(HandOverTest, NothingStartsWithoutAWindowOrAnUpdater) {
  HandOverApp a = app();
  NewVersionSource no_window = source("shown");
  no_window.window.reset();
  hand_over_to_new_version(a, no_window, std::nullopt);
  NewVersionSource no_updater = source("shown");
  no_updater.updater = nullptr;
  hand_over_to_new_version(a, no_updater, std::nullopt);
  EXPECT_TRUE(hand_over.idle());
  EXPECT_FALSE(failed);
  EXPECT_EQ(logged(), "");
}

TEST_F(HandOverTest, AHalfInstalledReleaseIsNeverStarted) {
  // While files are moved into place nothing starts; a later frame does.
  ASSERT_TRUE(begin_installation(*shared, UpdateState{UpdateState::Downloading{"1.3.1", 10, 10}}));
  start("silent");
  EXPECT_TRUE(hand_over.idle());
  // Being busy must not count as a failure, since after one poll_hand_over makes no further
  // attempt.
  EXPECT_FALSE(failed);
  end_installation(*shared, UpdateState{UpdateState::Ready{"1.3.1"}});
  start("silent");
  ASSERT_FALSE(hand_over.idle());
  // Dropping the hand-over below leaves this child running, so it is held here to be killed at the
  // end.
  auto child = TestProcess::adopt(hand_over.running->child.id());
  ASSERT_TRUE(child) << child.error().text;
  // While the new version starts, no installation begins; once the attempt is over it can.
  EXPECT_FALSE(begin_installation(*shared, std::nullopt));
  hand_over.running.reset();
  EXPECT_TRUE(begin_installation(*shared, std::nullopt));
  end_installation(*shared, UpdateState{UpdateState::Failed{"cut short"}});
  // An installation that failed half-way leaves nothing to start.
  failed = false;
  start("silent");
  EXPECT_TRUE(hand_over.idle());
  EXPECT_TRUE(failed);
  EXPECT_THAT(logged(), HasSubstr("updates: the installed version is incomplete"));
  child->kill();
}

TEST_F(HandOverTest, InAWorldTheReadyVersionIsAnnouncedOnceAndTheNextPortalHandsOver) {
  enter(0);
  session.emplace(std::move(game));
  std::string announced;
  const UpdateState ready{UpdateState::Ready{"1.3.0"}};
  const auto poll = [&] {
    HandOverApp a = app();
    // The menu counts as calm here, which shows that it is the session that holds the start back.
    // The same call also watches an attempt already under way, so the loop below needs nothing
    // else.
    poll_hand_over(a, source("shown"), ready, true, announced, HandOverClock::now());
  };
  poll();
  // The second call finds the version already in announced and adds no second chat line.
  poll();
  EXPECT_EQ(announced, "1.3.0");
  ASSERT_EQ(session->chat.size(), 1u);
  EXPECT_EQ(session->chat[0].text, "Version 1.3.0 is ready: it starts when you next take a portal.");
  EXPECT_TRUE(session->hand_over_at_portal);
  EXPECT_TRUE(hand_over.idle()) << "in a world only a portal starts it";

  link().push_packet(proto::server::Reconnect{"Dungeon", "", 0, 77, 1234, {5}});
  session->update(10, defs);
  ASSERT_TRUE(session->parked_reconnect);
  EXPECT_EQ(session->status, "Entering Dungeon…");
  poll();
  ASSERT_FALSE(hand_over.idle());
  // 4000 frames with 5 ms pauses allow at least 20 seconds for the confirmation.
  for (int frame = 0; frame < 4000 && !quit; ++frame) {
    poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(quit);
  EXPECT_EQ(session->chat.size(), 1u);
}

TEST_F(HandOverTest, InTheMenuTheHandOverWaitsForACalmMenuAndIsNotRetriedAfterAFailure) {
  std::string announced;
  const UpdateState ready{UpdateState::Ready{"1.3.0"}};
  const auto poll = [&](bool calm, HandOverClock::time_point now = HandOverClock::now()) {
    HandOverApp a = app();
    poll_hand_over(a, source("exit0"), ready, calm, announced, now);
  };
  // A restless menu delays the start but not the note in announced.
  poll(false);
  EXPECT_TRUE(hand_over.idle());
  EXPECT_EQ(announced, "1.3.0");
  poll(true);
  ASSERT_FALSE(hand_over.idle());
  for (int frame = 0; frame < 4000 && !failed; ++frame) {
    poll(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(failed);
  EXPECT_THAT(logged(), HasSubstr("updates: the new version stopped (exit code: 0)"));
  poll(true);
  poll(true);
  EXPECT_TRUE(hand_over.idle()) << "one attempt per run";
  // A later version is still noted, but nothing starts.
  HandOverApp a = app();
  poll_hand_over(a, source("exit0"), UpdateState{UpdateState::Ready{"1.3.1"}}, true, announced,
                 HandOverClock::now());
  EXPECT_EQ(announced, "1.3.1");
  EXPECT_TRUE(hand_over.idle());
}

TEST_F(HandOverTest, DroppingARunningHandOverJoinsItsThreadsAndLetsTheChildGo) {
  testpeer::TempFolder folder;
  const std::filesystem::path came = folder / "record-came.txt";
  // Set before the start, because a child receives its environment when it is created.
  const ScopedEnv note_to("QLM_HAND_OVER_ECHO", came.string());
  // Other threads may already exist, so the checks compare with this count rather than with fixed
  // numbers.
  const size_t threads_before = base::unjoined_thread_count();
  start("silent");
  ASSERT_FALSE(hand_over.idle());
  // Dropped only once the child has its record, so that it is left waiting, not ending on EOF.
  const auto give_up = HandOverClock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(came) && HandOverClock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(std::filesystem::exists(came)) << "the child never had its record";
  EXPECT_EQ(base::unjoined_thread_count(), threads_before + 2) << "the two pipe threads, each owned";
  auto child = TestProcess::adopt(hand_over.running->child.id());
  ASSERT_TRUE(child) << child.error().text;
  hand_over.running.reset();
  EXPECT_EQ(base::unjoined_thread_count(), threads_before);
  EXPECT_TRUE(child->running()) << "the child is not stopped";
  // Nothing else ends the silent child now, so the test does.
  child->kill();
}

}  // namespace
}  // namespace qlm::app
