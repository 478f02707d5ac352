// The client program's session start-up against the loopback account service: it runs under a
// display until its screenshot is taken, and the service records what it was asked.
#include "account_service/account_service.hpp"
#include "testpeer/temp_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using qlm::account_service::AccountService;
using testing::HasSubstr;

struct ClientRun {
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
  ClientRun run_client(std::vector<std::string> rest) {
    // The test build carries a release key, and the updater would ask the account service too.
    std::vector<std::string> args{QLM_CLIENT_PATH, "--no-update", "--shot", (folder / "shot.png").string(),
                                  "--shot-after", "2"};
    args.insert(args.end(), rest.begin(), rest.end());
    std::vector<std::string> env{"APPDATA=" + folder.path().string(), "QLM_LOG=info", "QLM_LOG_STYLE=never",
                                 "SDL_AUDIODRIVER=dummy",
                                 // As in the other runs of the real program: the GL driver's
                                 // leaks cannot be matched once it is unloaded.
                                 "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0"};
    for (char** e = environ; *e; ++e) {
      const std::string_view entry = *e;
      if (!entry.starts_with("APPDATA=") && !entry.starts_with("QLM_") && !entry.starts_with("ASAN_OPTIONS="))
        env.emplace_back(entry);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    const std::string log_path = (folder / "client.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ClientRun run;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return run;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the client did not stop by itself";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream log(log_path);
    std::ostringstream text;
    text << log.rdbuf();
    run.log = text.str();
    return run;
  }

  qlm::testpeer::TempFolder folder;
  std::unique_ptr<AccountService> service;
};

TEST_F(StartupE2eTest, CredentialsFileWithStaySignsInOnce) {
  const std::string credentials = write_file("credentials.txt", "email: tester@zarnhollow.test\npassword: lantern\n");
  const ClientRun run = run_client({"--account", service->base_url() + "/", "--credentials", credentials, "--stay"});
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
  const ClientRun run = run_client({"--account", service->base_url(), "--credentials", credentials});
  EXPECT_EQ(run.exit_code, 0) << run.log;
  // The start-up stops before it chooses the account service: no request, no service line.
  EXPECT_TRUE(service->requests().empty());
  EXPECT_THAT(run.log, testing::Not(HasSubstr("account server")));
}

}  // namespace
