// The client program's session start-up against the loopback account service: it runs under a
// display until its screenshot is taken, and the service records what it was asked.
#include "account_service/account_service.hpp"
#include "support/client_run.hpp"
#include "testpeer/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qlm::account_service::AccountService;
using testing::HasSubstr;

struct StartupRun {
  int exit_code = -1;
  std::string log;
};

class StartupE2eTest : public testing::Test {
 protected:
  StartupE2eTest() {
    auto started = AccountService::start(
        {2050, std::chrono::minutes(3), std::filesystem::path(QLM_SOURCE_DIR) / "tools/sounds"});
    EXPECT_TRUE(started.ok());
    service = std::move(*started);
  }

  std::string write_file(const std::string& name, const std::string& text) {
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // Runs the client with the arguments until it ends by itself (it takes a screenshot and stops).
  StartupRun run_client(std::vector<std::string> rest) {
    // The test build carries a release key, and the updater would ask the account service too.
    std::vector<std::string> args{"--no-update", "--shot", (folder / "shot.png").string(), "--shot-after", "2"};
    args.insert(args.end(), rest.begin(), rest.end());
    qlm::testing::ClientRun client(QLM_CLIENT_PATH, std::move(args), "", {}, {"QLM_LOG_STYLE=never"});
    StartupRun run;
    run.exit_code = client.wait(std::chrono::seconds(120));
    if (run.exit_code == -1) ADD_FAILURE() << "the client did not stop by itself";
    run.log = client.err();
    return run;
  }

  qlm::testpeer::TempFolder folder;
  std::unique_ptr<AccountService> service;
};

TEST_F(StartupE2eTest, CredentialsFileWithStaySignsInOnce) {
  const std::string credentials = write_file("credentials.txt", "email: tester@zarnhollow.test\npassword: lantern\n");
  const StartupRun run = run_client({"--account", service->base_url() + "/", "--credentials", credentials, "--stay"});
  EXPECT_EQ(run.exit_code, 0) << run.log;
  EXPECT_THAT(run.log, HasSubstr("account server " + service->base_url() + ", game over TCP"));

  const auto requests = service->requests();
  ASSERT_EQ(requests.size(), 1u) << run.log;
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/char/list");
  EXPECT_EQ(requests[0].body, "guid=tester%40zarnhollow.test&password=lantern");
  EXPECT_THAT(run.log, testing::Not(HasSubstr("lantern")));
}

TEST_F(StartupE2eTest, CredentialsFileWithoutEmailLineStopsTheStartUp) {
  const std::string credentials = write_file("credentials.txt", "Email: tester@zarnhollow.test\npassword: lantern\n");
  const StartupRun run = run_client({"--account", service->base_url(), "--credentials", credentials});
  EXPECT_EQ(run.exit_code, 0) << run.log;
  // The start-up stops before it chooses the account service: no request, no service line.
  EXPECT_TRUE(service->requests().empty());
  EXPECT_THAT(run.log, testing::Not(HasSubstr("account server")));
}

}  // namespace
