#pragma once
// Windows' wide (UTF-16) texts beside the program's UTF-8 ones, and the system's error texts, for
// the code that calls Windows directly.

#include <string>
#include <string_view>

namespace qlm::base {

// The UTF-16 form of a UTF-8 text as Windows converts it: a byte that is not UTF-8 becomes U+FFFD.
std::wstring wide_text(std::string_view utf8);

// The UTF-8 form of a UTF-16 text: an unpaired surrogate becomes U+FFFD.
std::string utf8_text(std::wstring_view wide);

// The system's message for a Windows error code (GetLastError, WSAGetLastError).
std::string system_error_text(unsigned long code);

}  // namespace qlm::base
