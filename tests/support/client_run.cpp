#include "support/client_run.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace qlm::testing {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Output of a shell command, trailing line feeds removed.
std::string run_command(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

ClientRun::ClientRun(const fs::path& program, std::vector<std::string> args, const std::string& stdin_text,
                     const fs::path& folder, const fs::path& appdata)
    : work_(folder.empty() ? temp_.path() : folder) {
  std::ofstream(temp_ / "stdin", std::ios::binary) << stdin_text;
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!entry.starts_with("APPDATA=") && !entry.starts_with("QLM_LOG=") &&
        !entry.starts_with("ASAN_OPTIONS="))
      env_text.push_back(entry);
  }
  env_text.push_back("APPDATA=" + (appdata.empty() ? temp_ / "appdata" : appdata).string());
  env_text.push_back("QLM_LOG=info");
  env_text.push_back("SDL_AUDIODRIVER=dummy");
  // The GL driver's shader compiler leaves allocations behind in a module it unloads before the
  // leak check, so their stacks cannot be matched by the suppressions: the real program's runs
  // check every sanitizer report but leaks, which the in-process tests check.
  env_text.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=0");
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  args.insert(args.begin(), program.string());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, (temp_ / "stdin").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, (temp_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, (temp_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const fs::path previous = fs::current_path();
  fs::current_path(work_);  // the child starts in the run's folder
  const int failed = posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), env.data());
  fs::current_path(previous);
  posix_spawn_file_actions_destroy(&files);
  if (failed != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << failed;
    pid_ = -1;
  }
}

ClientRun::~ClientRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

int ClientRun::wait(std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

}  // namespace qlm::testing
