// The client program's early world connection, opened while the graphics start, against the local
// world server and account service: the world hears of no character until the game has started
// and chosen to play, so a start-up that fails leaves the account as it was.
#include "local_world.hpp"
#include "testpeer/temp_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qlm::startup_test::received_any;
using qlm::tools::ReceivedPacket;
using testing::HasSubstr;
using testing::Not;

bool asked_for_a_character(const std::vector<ReceivedPacket>& packets) {
  return received_any<qlm::proto::client::Create>(packets) || received_any<qlm::proto::client::Load>(packets);
}

// The client's executable in a folder of its own, beside an asset folder whose first sheet is a
// pipe: the assets' reading waits on it until the test writes to it.
struct HeldAssetsInstall {
  fs::path exe;
  fs::path held_sheet;

  explicit HeldAssetsInstall(const fs::path& folder) {
    const fs::path source = fs::path(QLM_SOURCE_DIR) / "assets";
    const fs::path assets = folder / "assets";
    fs::create_directories(assets / "sheets");
    exe = folder / "zarnhollow";
    std::error_code linked;
    fs::create_hard_link(QLM_CLIENT_PATH, exe, linked);
    if (linked) fs::copy_file(QLM_CLIENT_PATH, exe);
    fs::copy_file(source / "manifest.json", assets / "manifest.json");
    for (const char* part : {"fonts", "models", "screens", "xml"})
      fs::create_directory_symlink(source / part, assets / part);
    for (const fs::directory_entry& sheet : fs::directory_iterator(source / "sheets"))
      fs::create_symlink(sheet.path(), assets / "sheets" / sheet.path().filename());
    held_sheet = assets / "sheets" / "ground.png";
    fs::remove(held_sheet);
    EXPECT_EQ(::mkfifo(held_sheet.c_str(), 0600), 0);
  }

  // Waits (bounded) until the client opens the pipe, then gives it bytes that are no picture.
  bool fail_the_read(std::chrono::seconds limit) const {
    for (const auto until = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < until;) {
      const int pipe = ::open(held_sheet.c_str(), O_WRONLY | O_NONBLOCK);
      if (pipe >= 0) {
        const bool written = ::write(pipe, "not a picture", 13) == 13;
        ::close(pipe);
        return written;
      }
      std::this_thread::sleep_for(50ms);  // no reader yet
    }
    return false;
  }
};

TEST(EarlyWorldConnection, AStartUpThatFailsLeavesTheAccountWithoutANewCharacter) {
  const qlm::startup_test::LocalWorld local;
  ASSERT_TRUE(local.ready());
  qlm::testpeer::TempFolder folder;
  const HeldAssetsInstall install(folder.path());
  // An account without characters: a sign-in that plays at once creates one when it enters.
  std::ofstream(folder / "credentials.txt") << "email: second@zarnhollow.test\npassword: ember\n";
  const auto characters = [&] {
    return local.accounts->respond({"POST", "/char/list", {}, "guid=second%40zarnhollow.test&password=ember"})
        .body;
  };
  ASSERT_THAT(characters(), Not(HasSubstr("<Char ")));

  qlm::testing::ClientRun client(install.exe, local.play_at_once((folder / "credentials.txt").string()), "",
                                 {}, {"QLM_LOG_STYLE=never"});
  ASSERT_TRUE(local.world->wait_for(received_any<qlm::proto::client::Hello>, 90s)) << client.err();
  // The world has had its greeting while the assets' reading waits: long enough for an answer to
  // the map information, which asks for no character.
  EXPECT_FALSE(local.world->wait_for(asked_for_a_character, 3s))
      << "the world heard of a character the game did not choose";
  ASSERT_TRUE(install.fail_the_read(60s));
  EXPECT_EQ(client.wait(120s), 1) << client.err();
  EXPECT_THAT(client.err(), HasSubstr("startup failed"));

  EXPECT_FALSE(asked_for_a_character(local.world->received()));
  EXPECT_THAT(characters(), Not(HasSubstr("<Char "))) << "the account kept a character the player never saw";
}

}  // namespace
