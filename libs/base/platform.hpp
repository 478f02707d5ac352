#pragma once
// The operating system's facts the program starts from: the per-user application-data folder and
// the path of the running executable.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qlm::base {

// The per-user application-data folder; callers append "Quillmoor-pc". On Windows it is
// %APPDATA%. Elsewhere it is APPDATA when set, else XDG_CONFIG_HOME when it is an absolute path,
// else ~/.config; absent when none of these can be determined.
std::optional<std::filesystem::path> app_data_folder();

// Reads the executable's path; call once early at start-up. Later calls keep the first answer, so
// a program that changes its folder or is replaced on disk still reports where it started from.
void init_executable_path();

// The running executable's absolute path, or an empty path when the system cannot tell.
// Reads it on first use when init_executable_path was not called.
const std::filesystem::path& executable_path();

// The program's arguments, its name first, as UTF-8. On Windows they come from the wide command
// line (`argv` is in the ANSI code page there, which cannot hold every character); elsewhere
// they are `argv` as it is.
std::vector<std::string> program_arguments(int argc, char** argv);

// Whether the process has a standard error stream to write to (a terminal, a pipe or a file). A
// Windows program started from Explorer has none.
bool standard_error_attached();

}  // namespace qlm::base
