// Password protection by the system's per-user data protection, bound to the signed-in user.
#include "prefs/password_protection.hpp"

#include "base/utf8.hpp"
#include "prefs/base64.hpp"

// windows.h first: dpapi.h relies on its macros.
#include <windows.h>

#include <dpapi.h>

namespace qlm::app {

base::Result<std::string> protect_password(const std::filesystem::path&, std::string_view password) {
  // The blob type has no const form; the call only reads these bytes.
  DATA_BLOB in{static_cast<DWORD>(password.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(password.data()))};
  DATA_BLOB out{};
  // With the UI forbidden, the call fails rather than showing a prompt.
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return base::Error{"the password could not be protected (error " + std::to_string(GetLastError()) + ")"};
  }
  std::string line = base64_encode(std::string_view(reinterpret_cast<const char*>(out.pbData), out.cbData));
  // The system allocated this buffer, so it is released here, once the encoded copy is made.
  LocalFree(out.pbData);
  return line;
}

std::optional<std::string> unprotect_password(const std::filesystem::path&, std::string_view line) {
  auto sealed = base64_decode(line);
  // Text that is not Base64 stops here. An old clear password such as "password" does decode,
  // having eight letters, and is left for the system call below to turn down.
  if (!sealed) return std::nullopt;
  DATA_BLOB in{static_cast<DWORD>(sealed->size()), reinterpret_cast<BYTE*>(sealed->data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  std::string password(reinterpret_cast<const char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  if (!base::is_valid_utf8(password)) return std::nullopt;
  return password;
}

}  // namespace qlm::app
