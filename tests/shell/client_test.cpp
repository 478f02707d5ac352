// Starts the real client on the test's display (run under xvfb-run) and checks what a user sees:
// the window's title and size, frames running back to back, the screenshot hook, how start-up
// failures and a bad resume line end or pass, and that closing the window always ends cleanly.

#include "assets/image.hpp"
#include "assets/source.hpp"
#include "client_program.hpp"
#include "support/client_run.hpp"
#include "testpeer/temp_folder.hpp"
#include "update/hand_over.hpp"
#include "update/test_release_service.hpp"
#include "testpeer/test_world_peer.hpp"
#include "window_close.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using qlm::testing::ClientRun;
using qlm::testing::count_of;
using qlm::testing::find_client_window;
using qlm::testing::read_file;
using qlm::testing::run_command;

TEST(Client, OpensItsWindowAtTheGivenSizeRunsFramesAndSavesTheShot) {
  qlm::testpeer::TempFolder folder;
  const fs::path shot = folder / "frame.png";
  ClientRun run(kClient, {"--size", "640x360", "--bench", "--shot", shot.string(), "--shot-after", "10"});

  const std::string id = find_client_window();
  ASSERT_FALSE(id.empty()) << run.err();
  EXPECT_THAT(run_command("xdotool getwindowgeometry " + id), HasSubstr("Geometry: 640x360"));
  // Frames run back to back without any input: the title soon counts them (asked again each
  // half second, as a loaded machine draws its first frames slowly).
  const auto counting = testing::MatchesRegex(R"(Zarnhollow - [1-9][0-9]* fps, [0-9]+ draws)");
  std::string title;
  for (int i = 0; i < 16 && !testing::Matches(counting)(title); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    title = run_command("xdotool getwindowname " + id);
  }
  EXPECT_THAT(title, counting);

  ASSERT_EQ(run.wait(), 0) << run.err();
  const std::string log = run.err();
  EXPECT_THAT(log, HasSubstr("saved " + shot.string()));
  EXPECT_THAT(log, testing::ContainsRegex("bench: [0-9]+ fps, build [0-9.]+ ms")) << "the benchmark reports";

  const std::string png = read_file(shot);
  const auto image = qlm::assets::decode_image("frame.png", std::span(reinterpret_cast<const uint8_t*>(png.data()),
                                                                      png.size()));
  ASSERT_TRUE(image) << image.error().fmt();
  EXPECT_EQ(image->width, 640u);
  EXPECT_EQ(image->height, 360u);
  size_t clear = 0;
  for (size_t i = 0; i < image->pixels.size(); i += 4) {
    clear += image->pixels[i] == 0 && image->pixels[i + 1] == 0 && image->pixels[i + 2] == 0;
  }
  EXPECT_LT(clear * 2, image->pixels.size() / 4) << "the main menu's backdrop covers the window";
}

TEST(Client, AShotThatCannotBeSavedEndsWithStatusOne) {
  ClientRun run(kClient, {"--size", "320x200", "--shot", "frame.bmp", "--shot-after", "0"});
  EXPECT_EQ(run.wait(), 1);
  EXPECT_THAT(run.err(), HasSubstr("frame.bmp: "));
  EXPECT_FALSE(fs::exists(run / "frame.bmp"));
}

TEST(Client, AMissingAssetFolderEndsWithStatusOne) {
  // A copy of the program in a folder without assets, started from that folder.
  qlm::testpeer::TempFolder folder;
  fs::copy_file(kClient, folder / "zarnhollow");
  fs::permissions(folder / "zarnhollow", fs::perms::owner_all);
  ClientRun run(folder / "zarnhollow", {"--size", "320x200"}, "", folder.path());
  EXPECT_EQ(run.wait(), 1);
  EXPECT_THAT(run.err(), HasSubstr("startup failed: no assets found"));
}

TEST(Client, AnEmptyOrMalformedResumeLineWarnsOnceAndStartsAsUsual) {
  const std::string lines[] = {
      "",
      "\n",
      R"({"from_version":"v-probe","email":"secret.person@example.com","password":"hunter2-secret","window":5})"
      "\n",
      R"({"from_version":"v-probe","email":"secret.person@example.com","password":"hunter2-secret",)"
      R"("window":{"x":0,"y":0,"width":1,"height":1,"maximized":false,"fullscreen":false},"chat":[]} extra)"
      "\n",
  };
  for (const std::string& line : lines) {
    ClientRun run(kClient, {"--resume", "--size", "320x200", "--shot", "frame.png", "--shot-after", "0"}, line);
    ASSERT_EQ(run.wait(), 0) << run.err();
    const std::string log = run.err();
    EXPECT_EQ(count_of(log, "--resume: "), 1u) << log;
    EXPECT_THAT(log, Not(HasSubstr("hunter2")));
    EXPECT_THAT(log, Not(HasSubstr("secret.person")));
    EXPECT_THAT(log, Not(HasSubstr("v-probe")));
    EXPECT_EQ(run.out(), "") << "no hand-over took place";
  }
}

TEST(Client, AHandedOverGameIsShownAndReported) {
  const std::string line =
      R"({"from_version":"1.2.7","email":"","password":"","game":null,)"
      R"("window":{"x":10,"y":20,"width":400,"height":300,"maximized":false,"fullscreen":false},"chat":[]})"
      "\n";
  // The shot comes late enough that the shown window lives long enough to be found under load.
  ClientRun run(kClient, {"--resume", "--shot", "frame.png", "--shot-after", "6"}, line);
  const std::string id = find_client_window();
  ASSERT_FALSE(id.empty()) << run.err();
  EXPECT_THAT(run_command("xdotool getwindowgeometry " + id), HasSubstr("Geometry: 400x300"));
  ASSERT_EQ(run.wait(), 0) << run.err();
  EXPECT_EQ(run.out(), "shown\n");
  EXPECT_THAT(run.err(), HasSubstr("carrying on from version 1.2.7"));
}

// The running client's side of a hand-over against the real new version: started through the
// hand-over's process code with the record on its standard input, it confirms within the limit.
TEST(Client, ANewVersionStartedByTheHandOverConfirmsThroughThePipe) {
  using namespace qlm::app;
  qlm::testpeer::TempFolder work;
  const fs::path before = fs::current_path();
  fs::current_path(work.path());
  setenv("APPDATA", (work / "appdata").c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto shared = std::make_shared<UpdaterShared>();
  set_update_state(*shared, {UpdateState::Ready{"1.2.8"}});
  auto claim = claim_installed_release(shared);
  ASSERT_TRUE(claim);
  const std::string line =
      R"({"from_version":"1.2.7","email":"","password":"","game":null,)"
      R"("window":{"x":30,"y":40,"width":400,"height":300,"maximized":false,"fullscreen":false},"chat":[]})"
      "\n";
  auto running = start_new_version(kClient, {"--resume", "--shot", "frame.png", "--shot-after", "1"}, line,
                                   std::move(*claim));
  fs::current_path(before);
  ASSERT_TRUE(running) << running.error().text;
  HandOverOutcome outcome;
  while (outcome.kind == HandOverOutcome::Kind::waiting) {
    outcome = watch_new_version(**running, HandOverClock::now());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(outcome.kind, HandOverOutcome::Kind::took_over) << outcome.message;
  // The new version goes on by itself (here its screenshot ends it).
  std::optional<std::string> ended;
  for (int i = 0; i < 3000 && !ended; ++i) {
    ended = (*running)->child.exit_text();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended) << "the new version runs on by itself and ends after its screenshot";
}

// What the sanitizers print when they find a leak, a memory fault or undefined behaviour.
bool has_sanitizer_report(const std::string& log) {
  return log.find("Sanitizer") != std::string::npos || log.find("runtime error:") != std::string::npos;
}

TEST(Client, ClosingTheWindowWhileTheNetworkWaitsEndsCleanlyTenTimesInARow) {
  // Neither the account service nor the world server ever answers: the sign-in request waits
  // for its reply, and a world connection for its first packet.
  auto silent = qlm::testpeer::TestWorldPeer::start(std::chrono::minutes(8));
  ASSERT_TRUE(silent.ok());
  const std::string port = std::to_string((*silent)->port());
  std::vector<std::unique_ptr<qlm::testpeer::PeerLink>> held;  // open and unanswered until the end
  for (int round = 0; round < 10; ++round) {
    qlm::testpeer::TempFolder folder;
    std::ofstream(folder / "credentials.txt") << "email: closer@zarnhollow.test\npassword: lantern\n";
    // Every other round carries on from a hand-over into a game on the silent world server; every
    // other pair of rounds signs in over https, where the request waits in the TLS handshake.
    const bool handed_over = round % 2 == 1;
    const std::string account =
        ((round / 2) % 2 == 1 ? "https" : "http") + std::string("://127.0.0.1:") + port + "/";
    const std::string line =
        R"({"from_version":"1.2.7","email":"closer@zarnhollow.test","password":"lantern",)"
        R"("game":{"host":"127.0.0.1","port":)" +
        port +
        R"(,"game_id":-2,"key_time":-1,"key":[1,2],"char_id":12,"name":"Silent"},)"
        R"("window":{"x":0,"y":0,"width":320,"height":200,"maximized":false,"fullscreen":false},"chat":[]})"
        "\n";
    std::vector<std::string> args{"--size", "320x200", "--account", account};
    if (handed_over) {
      args.push_back("--resume");
    } else {
      args.insert(args.end(), {"--credentials", (folder / "credentials.txt").string(), "--stay"});
    }
    ClientRun run(kClient, args, handed_over ? line : "");

    const std::string id = find_client_window();
    ASSERT_FALSE(id.empty()) << "round " << round << "\n" << run.err();
    auto request = (*silent)->accept(std::chrono::seconds(20));
    ASSERT_TRUE(request) << "round " << round << ": no sign-in request\n" << run.err();
    held.push_back(std::move(request));
    while (auto more = (*silent)->accept(std::chrono::milliseconds(300))) held.push_back(std::move(more));

    ASSERT_TRUE(ask_window_to_close(id));
    EXPECT_EQ(run.wait(std::chrono::seconds(30)), 0) << "round " << round << "\n" << run.err();
    EXPECT_FALSE(has_sanitizer_report(run.err())) << "round " << round << "\n" << run.err();
    EXPECT_THAT(run.err(), Not(HasSubstr("still running at exit"))) << "round " << round;
  }
}

#ifdef QLM_DEMO_RELEASE_PRIVATE_KEY_FILE
// The geometry line of a window ("Position: …" and "Geometry: …"), as xdotool prints it.
std::string window_placement_text(const std::string& id) {
  return run_command("xdotool getwindowgeometry " + id + " | grep -E 'Position|Geometry' | sed 's/ (screen.*//'");
}

// The whole update path between two real clients: a release service publishes a signed release
// in which one asset changed; the running client installs it, starts the installed program with
// the record, and the new process shows its window where the old one was and takes over.
TEST(Client, InstallsAReleaseAndHandsOverToIt) {
  qlm::testpeer::TempFolder install;
  fs::copy_file(kClient, install / "zarnhollow");
  fs::copy(kClient.parent_path() / "assets", install / "assets", fs::copy_options::recursive);
  std::vector<qlm::app::testing::ReleaseFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(install / "assets")) {
    if (!entry.is_regular_file()) continue;
    files.push_back({fs::relative(entry.path(), install.path()).generic_string(), read_file(entry.path()), {}});
  }
  files.push_back({"assets/marker.txt", "the release after this one", {}});

  qlm::app::testing::TestReleaseService service(QLM_DEMO_RELEASE_PRIVATE_KEY_FILE);
  service.publish("1.2.9", files);
  // The changed asset is held back until the running window has been looked at.
  std::promise<void> looked;
  std::shared_future<void> looked_at = looked.get_future().share();
  service.on_request([looked_at](const std::string& target) {
    if (target.find("/blobs/") != std::string::npos) looked_at.wait_for(std::chrono::seconds(60));
  });

  ClientRun run(install / "zarnhollow", {"--account", service.account_base(), "--size", "400x300"});
  const std::string old_id = find_client_window();
  ASSERT_FALSE(old_id.empty()) << run.err();
  const std::string old_placement = window_placement_text(old_id);
  looked.set_value();

  ASSERT_EQ(run.wait(std::chrono::seconds(120)), 0) << run.err();
  EXPECT_EQ(read_file(install / "assets" / "marker.txt"), "the release after this one");
  // The new process writes its log into the same stream as the old one.
  std::string log = run.err();
  EXPECT_THAT(log, HasSubstr("updates: 1.2.9 is in place"));
  EXPECT_THAT(log, HasSubstr("updates: the new version took over"));
  EXPECT_THAT(log, HasSubstr("carrying on from version 1.2.8"));

  const std::string new_id = find_client_window();
  ASSERT_FALSE(new_id.empty()) << log;
  EXPECT_NE(new_id, old_id);
  EXPECT_EQ(window_placement_text(new_id), old_placement);
  EXPECT_THAT(old_placement, HasSubstr("Geometry: 400x300"));

  // The new version finds nothing more to install and ends when its window is closed.
  const std::string new_pid = run_command("xdotool getwindowpid " + new_id);
  ASSERT_FALSE(new_pid.empty());
  ASSERT_TRUE(ask_window_to_close(new_id));
  for (int i = 0; i < 300 && fs::exists("/proc/" + new_pid) &&
                  read_file("/proc/" + new_pid + "/stat").find(") Z ") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  log = run.err();
  EXPECT_EQ(count_of(log, "is in place"), 1u) << log;
  EXPECT_EQ(count_of(log, "updates: started the new version"), 1u) << log;
  EXPECT_EQ(service.requests_for(qlm::app::testing::TestReleaseService::blob_target("the release after this one")),
            1u);
}
#endif

}  // namespace
