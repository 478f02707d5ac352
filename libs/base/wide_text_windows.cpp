/*
 * Converts text between UTF-8 and UTF-16 through Win32, calling it once to learn the size and
 * again to fill a string of that size, and looks up system error messages.
 */
#include "base/wide_text.hpp"

#include <windows.h>

#include <system_error>

namespace qlm::base {

std::wstring wide_text(std::string_view utf8) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string utf8_text(std::wstring_view wide) {
  if (wide.empty()) return {};
  // Windows requires the last two arguments to be null for CP_UTF8.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                      nullptr);
  return utf8;
}

std::string system_error_text(unsigned long code) { return std::system_category().message(static_cast<int>(code)); }

}  // namespace qlm::base
