#include "support/client_run.hpp"

#include <gtest/gtest.h>

#include "base/paths.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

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

std::string find_client_window(std::chrono::seconds limit) {
  // A search can fail outright when another window goes away during it, so it is asked again.
  return run_command("for i in $(seq " + std::to_string(limit.count() * 2) +
                     "); do id=$(xdotool search --onlyvisible --name '^Zarnhollow' 2>/dev/null | head -n 1); "
                     "[ -n \"$id\" ] && { echo \"$id\"; break; }; sleep 0.5; done");
}

ClientRun::ClientRun(const fs::path& program, std::vector<std::string> args, const std::string& stdin_text,
                     const fs::path& folder, const std::vector<std::string>& environment, bool with_stderr) {
  std::ofstream(temp_ / "stdin", std::ios::binary) << stdin_text;
  // The GL driver's shader compiler leaves allocations behind in a module it unloads before the
  // leak check, so their stacks cannot be matched by the suppressions: the real program's runs
  // check every sanitizer report but leaks, which the in-process tests check.
  base::testing::TestProcessOptions options{
      folder.empty() ? temp_.path() : folder,
      temp_ / "stdin",
      temp_ / "stdout",
      temp_ / "stderr",
      !with_stderr,
      {"APPDATA=" + base::path_to_text(app_data()), "QLM_LOG=info", "SDL_AUDIODRIVER=dummy",
       "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0"}};
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  auto started = base::testing::TestProcess::start(program, args, options);
  if (!started) {
    ADD_FAILURE() << "cannot start " << started.error().text;
    return;
  }
  process_ = std::move(started).value();
}

int ClientRun::wait(std::chrono::seconds limit) {
  if (!process_) return -1;
  return process_->wait(limit).value_or(-1);
}

}  // namespace qlm::testing
