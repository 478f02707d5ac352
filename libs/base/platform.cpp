/*
 * Asks the operating system for the per-user data folder, the executable's path, the arguments and
 * the state of standard error, with one implementation for Windows and one for POSIX systems.
 * Failed lookups come back as an absent value or an empty path instead of an exception. The
 * executable's path is read once and cached for the whole process; the other answers are worked
 * out afresh on each call.
 */
#include "base/platform.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "base/wide_text.hpp"
#else
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#endif

namespace qlm::base {
namespace {

#ifdef _WIN32

std::optional<std::filesystem::path> environment_path(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  // An empty variable counts as unset, so callers move on to their next choice.
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::filesystem::path read_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A result that fills the whole buffer means the path was cut off; a complete one is shorter,
    // as its length leaves out the terminator. The buffer doubles from 260 and the search gives up
    // after the try with 33280.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return {};
    buffer.resize(buffer.size() * 2);
  }
}

#else

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> home_folder() {
  if (auto home = environment_path("HOME")) return home;
  // No HOME: ask the user database, as a login shell would.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir) {
    return std::filesystem::path(entry->pw_dir);
  }
  return std::nullopt;
}

std::filesystem::path read_executable_path() {
  std::error_code error;
  // On Linux this link leads to the running program's file. The overload with an error code
  // reports a missing /proc without throwing.
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path;
}

#endif

}  // namespace

std::optional<std::filesystem::path> app_data_folder() {
#ifdef _WIN32
  return environment_path(L"APPDATA");
#else
  if (auto appdata = environment_path("APPDATA")) return appdata;
  // A relative value would depend on the working folder, so it is passed over in favour of the
  // home folder.
  if (auto xdg = environment_path("XDG_CONFIG_HOME"); xdg && xdg->is_absolute()) return xdg;
  if (auto home = home_folder()) return *home / ".config";
  return std::nullopt;
#endif
}

const std::filesystem::path& executable_path() {
  // The language runs this initialiser once even when several threads arrive together. An empty
  // result is kept as well and not retried.
  static const std::filesystem::path path = read_executable_path();
  return path;
}

void init_executable_path() { (void)executable_path(); }

#ifdef _WIN32
std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  // The strings live in the block that LocalFree releases, so they are copied out first.
  for (int i = 0; i < count; ++i) args.push_back(utf8_text(wide[i]));
  LocalFree(wide);
  return args;
}

bool standard_error_attached() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}
#else
std::vector<std::string> program_arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

// Reading the descriptor's flags fails when it is not open, and has no effect on the stream.
bool standard_error_attached() { return fcntl(STDERR_FILENO, F_GETFD) != -1; }
#endif

}  // namespace qlm::base
