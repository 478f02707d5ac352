#include "base/testing/scoped_env.hpp"

#include <cstdlib>
#include <utility>

#ifdef _WIN32
#include "base/wide_text.hpp"
#endif

namespace qlm::base::testing {

#ifdef _WIN32

// The wide calls: the program reads APPDATA through the wide environment, and the C runtime
// keeps its narrow copy and the process's own environment in step with it.
void set_env(const std::string& name, const std::optional<std::string>& value) {
  _wputenv_s(wide_text(name).c_str(), value ? wide_text(*value).c_str() : L"");
}

std::optional<std::string> get_env(const std::string& name) {
  const wchar_t* value = _wgetenv(wide_text(name).c_str());
  if (!value) return std::nullopt;
  return utf8_text(value);
}

#else

void set_env(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}

std::optional<std::string> get_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

#endif

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(get_env(name_)) {
  set_env(name_, value);
}

ScopedEnv::~ScopedEnv() { set_env(name_, old_); }

}  // namespace qlm::base::testing
