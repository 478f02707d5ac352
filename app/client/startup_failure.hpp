#pragma once
// What the player is told when the program cannot start: which part failed, in the player's words
// with what to try, and where the log with the details is.

#include <cstdint>
#include <string>
#include <string_view>

namespace qlm::app {

enum class StartupFailure : uint8_t {
  WindowSystem,   // the window system did not start
  Window,         // the window could not be made (most often: no OpenGL for it)
  Graphics,       // no OpenGL 3.3 core context, or the renderer could not be built on it
  AssetsMissing,  // no asset folder beside the program
  Assets,         // an asset file missing, unreadable or damaged
};

struct StartupFailureMessage {
  std::string title;
  std::string text;
};

// `program` is the executable's file name; `log_path` the log file's path, empty when the log went
// elsewhere.
StartupFailureMessage startup_failure_message(StartupFailure failure, std::string_view program,
                                              std::string_view log_path);

}  // namespace qlm::app
