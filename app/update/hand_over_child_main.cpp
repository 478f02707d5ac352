// A stand-in for the newly installed version in the hand-over tests. It reads the record from its
// standard input as the client does and behaves as the record's email says:
//   shown, shown-spaces, shown-crlf   confirm (after a line of noise), then end a moment later
//   Shown, shown-dot                  print a near miss, then exit 0
//   exit0, crash                      end at once: exit code 0, or abort
//   silent                            wait, printing nothing, until terminated (having first made
//                                     the file QLM_HAND_OVER_ECHO names, when set)
//   echo, or no email                 write the line as received, then the arguments one per line,
//                                     (as UTF-8) to the file QLM_HAND_OVER_ECHO names; then confirm
// Without a readable record it exits with 3.

#include "base/platform.hpp"
#include "update/resume.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

void say(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  const auto record = qlm::app::parse_resume(line);
  if (!record) return 3;
  const std::string& mode = record->email;
  if (mode == "shown" || mode == "shown-spaces" || mode == "shown-crlf") {
    say("starting\n");
    say(mode == "shown" ? "shown\n" : mode == "shown-spaces" ? "  shown \t\n" : "shown\r\n");
    pause_ms(200);
    return 0;
  }
  if (mode == "Shown" || mode == "shown-dot") {
    say(mode == "Shown" ? "Shown\n" : "shown.\n");
    return 0;
  }
  if (mode == "exit0") return 0;
  if (mode == "crash") std::abort();
  if (mode == "silent") {
    // The file tells a test that the record came: one that drops the hand-over before then
    // would see this stand-in end on its closed input instead of waiting.
    if (const char* path = std::getenv("QLM_HAND_OVER_ECHO")) std::ofstream(path, std::ios::binary) << line;
    pause_ms(60'000);
    return 0;
  }
  if (mode == "echo" || mode.empty()) {
    const char* path = std::getenv("QLM_HAND_OVER_ECHO");
    if (!path) return 3;
    std::ofstream out(path, std::ios::binary);
    out << line;
    const std::vector<std::string> args = qlm::base::program_arguments(argc, argv);
    for (size_t i = 1; i < args.size(); ++i) out << args[i] << '\n';
    out.close();
    say("shown\n");
    pause_ms(200);
    return 0;
  }
  return 3;
}
