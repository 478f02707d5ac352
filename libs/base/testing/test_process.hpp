#pragma once
// Test support: a program run as a child process of the test, over posix_spawn or CreateProcess.
// Its standard streams can go to and come from files, its environment can differ from the
// test's in a few variables, and it is killed when the object ends while it still runs.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace qlm::base::testing {

struct TestProcessOptions {
  std::filesystem::path folder;       // working folder; empty: the test's
  std::filesystem::path stdin_file;   // read from; empty: the test's standard input
  std::filesystem::path stdout_file;  // made or emptied; empty: the test's standard output
  std::filesystem::path stderr_file;  // made or emptied; empty: the test's standard error
  bool no_stderr = false;             // the program starts without a standard error stream
  // "NAME=value" entries that replace or join the test's environment, later ones winning.
  std::vector<std::string> environment;
};

// The exit status of a process ended by a kill: 128 + SIGKILL on POSIX; on Windows the exit code
// 1 that TestProcess::kill and base::ChildProcess::terminate end a process with.
extern const int kKilledStatus;

class TestProcess {
 public:
  struct Impl;
  static Result<TestProcess> start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   const TestProcessOptions& options = {});
  // Takes hold of a child that the code under test started, while it still runs (on Windows an
  // ended process whose handles are all closed can no longer be asked for its exit code).
  static Result<TestProcess> adopt(uint64_t id);

  explicit TestProcess(std::unique_ptr<Impl> impl);
  TestProcess(TestProcess&&) noexcept;
  TestProcess& operator=(TestProcess&&) noexcept;
  ~TestProcess();

  uint64_t id() const;
  // The exit status once the process has ended within `limit` (the exit code; on POSIX 128 + N
  // after signal N), or none while it still runs.
  std::optional<int> wait(std::chrono::milliseconds limit);
  bool running() { return !wait(std::chrono::milliseconds(0)); }
  // Ends the process at once and waits for it.
  void kill();

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qlm::base::testing
