/*
 * Asks the running system for its name and version and joins them into one line of text. On
 * Windows the functions are looked up in ntdll at run time; elsewhere uname answers. A failed
 * query gives a vaguer text instead of an error, so a caller can log the result unchecked.
 */
#include "shell/system_version.hpp"

#include <fmt/format.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/utsname.h>
#endif

namespace qlm::app {

#ifdef _WIN32
std::string system_description() {
  // GetVersionEx answers what the manifest names, not what runs; the kernel's own call tells.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return "Windows";
  using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto get_version =
      reinterpret_cast<GetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW info{};
  // The function reads this size to know which structure it was given, so it must be set before
  // the call.
  info.dwOSVersionInfoSize = sizeof info;
  std::string text = "Windows";
  if (get_version && get_version(&info) == 0) {
    text =
        fmt::format("Windows {}.{} build {}", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
  }
  using WineVersionFunction = const char*(CDECL*)();
  // Only Wine's ntdll exports this name; on Windows itself the lookup gives null and the suffix is
  // left out.
  if (const auto wine_version = reinterpret_cast<WineVersionFunction>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))) {
    text += fmt::format(" under Wine {}", wine_version());
  }
  return text;
}
#else
std::string system_description() {
  utsname name{};
  if (uname(&name) != 0) return "unknown system";
  return fmt::format("{} {} {}", name.sysname, name.release, name.machine);
}
#endif

}  // namespace qlm::app
