// The client program's session start-up against the loopback account service: it runs under a
// display until its screenshot is taken, and the service records what it was asked.
#include "account_service/account_service.hpp"
#include "base/paths.hpp"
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
  std::string stderr_text;
};

class StartupE2eTest : public testing::Test {
 protected:
  StartupE2eTest() {
    auto started = AccountService::start(
        {2050, std::chrono::minutes(3), std::filesystem::path(QLM_SOURCE_DIR) / "tools/sounds"});
    EXPECT_TRUE(started.ok());
    service = std::move(*started);
  }

  // `name` is UTF-8 and may name a folder below the test's, made when missing.
  std::string write_file(const std::string& name, const std::string& text) {
    const auto path = folder / qlm::base::text_to_path(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return qlm::base::path_to_text(path);
  }

  // Runs the client with the arguments until it ends by itself (it takes a screenshot and stops).
  // Without standard error its log is the log file of its per-user folder.
  StartupRun run_client(std::vector<std::string> rest, const std::string& shot = "",
                        bool with_stderr = true) {
    // The test build carries a release key, and the updater would ask the account service too.
    std::vector<std::string> args{"--no-update", "--shot",
                                  shot.empty() ? qlm::base::path_to_text(folder / "shot.png") : shot,
                                  "--shot-after", "2"};
    args.insert(args.end(), rest.begin(), rest.end());
    qlm::testing::ClientRun client(QLM_CLIENT_PATH, std::move(args), "", {}, {"QLM_LOG_STYLE=never"},
                                   with_stderr);
    StartupRun run;
    run.exit_code = client.wait(std::chrono::seconds(120));
    if (run.exit_code == -1) ADD_FAILURE() << "the client did not stop by itself";
    run.log = with_stderr ? client.err() : qlm::testing::read_file(client.app_data() / "Quillmoor-pc" / "log.txt");
    run.stderr_text = client.err();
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

TEST_F(StartupE2eTest, NonAsciiPathsOfTheCredentialsAndTheScreenshotWork) {
  const std::string credentials =
      write_file("Zarnh\u00f6llow \u00dcn\u00efcode/credentials.txt", "email: zo\u00eb@zarnhollow.test\npassword: lantern\n");
  const std::string shot = qlm::base::path_to_text(folder / qlm::base::text_to_path("Zarnh\u00f6llow \u00dcn\u00efcode")) +
                           "/Gr\u00fc\u00dfe.png";
  const StartupRun run = run_client({"--account", service->base_url(), "--credentials", credentials, "--stay"}, shot);
  EXPECT_EQ(run.exit_code, 0) << run.log;
  EXPECT_TRUE(std::filesystem::is_regular_file(qlm::base::text_to_path(shot))) << run.log;
  const auto requests = service->requests();
  ASSERT_EQ(requests.size(), 1u) << run.log;
  EXPECT_EQ(requests[0].body, "guid=zo%C3%AB%40zarnhollow.test&password=lantern");
}

TEST_F(StartupE2eTest, WithoutStandardErrorTheLogGoesToTheLogFile) {
  const StartupRun run = run_client({"--account", service->base_url()}, "", false);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_THAT(run.log, HasSubstr("account server " + service->base_url()));
  EXPECT_THAT(run.log, HasSubstr("saved "));
}

}  // namespace
