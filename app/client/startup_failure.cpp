/*
 * Builds the message for a failed start: what_failed words the failure and what to try, and
 * startup_failure_message adds the title and, if there is one, the log file's path.
 */
#include "client/startup_failure.hpp"

#include <fmt/format.h>

namespace qlm::app {
namespace {

// Shared by the window and the graphics failure, since both texts ask for a driver with OpenGL
// 3.3.
constexpr std::string_view kDriverAdvice =
    "Install the newest graphics driver for this computer (from the maker of the computer or of its "
    "graphics card, or through Windows Update), then start the game again.";

// `program` is used only for missing assets, where the player has to find that file and start it.
std::string what_failed(StartupFailure failure, std::string_view program) {
  switch (failure) {
    case StartupFailure::WindowSystem:
      return "Zarnhollow could not open a window on this desktop.\n\nRestart the computer and start the game "
             "again.";
    case StartupFailure::Window:
      return fmt::format(
          "Zarnhollow could not open its window. It needs a graphics driver with OpenGL 3.3.\n\n{}",
          kDriverAdvice);
    case StartupFailure::Graphics:
      return fmt::format(
          "Zarnhollow needs a graphics driver with OpenGL 3.3, and this computer's driver does not "
          "offer it.\n\n{}",
          kDriverAdvice);
    case StartupFailure::AssetsMissing:
      return fmt::format(
          "The game's files are missing: the folder \"assets\" must be in the same folder as "
          "{}.\n\nUnzip the whole download (right-click it, Extract All) and start {} from the "
          "unzipped folder, not from inside the zip.",
          program, program);
    case StartupFailure::Assets:
      return "Some of the game's files are missing or damaged.\n\nUnzip the whole download again into a new "
             "folder and start the game from there.";
  }
  // The switch has no default, so compilers can warn about an unhandled enumerator; this line
  // answers for values outside the enum.
  return "Zarnhollow could not start.";
}

}  // namespace

StartupFailureMessage startup_failure_message(StartupFailure failure, std::string_view program,
                                              std::string_view log_path) {
  StartupFailureMessage message{"Zarnhollow can't start", what_failed(failure, program)};
  // With no path the whole paragraph is left out, so no heading stands above nothing.
  if (!log_path.empty()) message.text += fmt::format("\n\nThe details are in the log file:\n{}", log_path);
  return message;
}

}  // namespace qlm::app
