#pragma once
// Runs the real client as a child process for end-to-end tests: its standard streams go to files
// of a temporary folder, its per-user folder is a fresh one there, and it is killed if the test
// ends first.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/test_process.hpp"
#include "testpeer/temp_folder.hpp"

namespace qlm::testing {

std::string read_file(const std::filesystem::path& path);
size_t count_of(const std::string& text, const std::string& part);
// Output of a shell command, trailing line feeds removed.
std::string run_command(const std::string& command);
// The id of the client's visible window on this display (the decimal id xdotool prints), asked
// again each half second for up to `limit`; empty when none showed. A sanitizer build on a busy
// machine can take half a minute to show its window.
std::string find_client_window(std::chrono::seconds limit = std::chrono::seconds(90));

class ClientRun {
 public:
  // Starts `program` with `args` in `folder` (the run's own temporary folder when empty), with
  // `stdin_text` on its standard input, QLM_LOG=info and the dummy sound driver; `environment`
  // entries ("NAME=value") are added, replacing those of the same name. Without `with_stderr`
  // it starts with no standard error stream, as a windowed program started from Explorer.
  ClientRun(const std::filesystem::path& program, std::vector<std::string> args,
            const std::string& stdin_text = "", const std::filesystem::path& folder = {},
            const std::vector<std::string>& environment = {}, bool with_stderr = true);
  ClientRun(const ClientRun&) = delete;
  ClientRun& operator=(const ClientRun&) = delete;

  // The exit status (on POSIX 128 + the signal for a signal), or -1 when it still ran after `limit`.
  int wait(std::chrono::seconds limit = std::chrono::seconds(90));

  // The process id (0 when it did not start).
  uint64_t id() const { return process_ ? process_->id() : 0; }
  std::string out() const { return read_file(temp_ / "stdout"); }
  std::string err() const { return read_file(temp_ / "stderr"); }
  std::filesystem::path operator/(const std::string& name) const { return temp_ / name; }
  // The per-user folder of the run (APPDATA).
  std::filesystem::path app_data() const { return temp_ / "appdata"; }

 private:
  testpeer::TempFolder temp_;
  std::optional<base::testing::TestProcess> process_;
};

}  // namespace qlm::testing
