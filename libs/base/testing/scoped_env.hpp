#pragma once
// Test support: an environment variable set or removed while an object lives, its old value put
// back afterwards. Child processes started meanwhile see the change.

#include <optional>
#include <string>

namespace qlm::base::testing {

// Sets `name` to `value`, or removes it when `value` is none. On Windows an empty value removes
// the variable too (the C runtime knows no empty variables).
void set_env(const std::string& name, const std::optional<std::string>& value);
std::optional<std::string> get_env(const std::string& name);

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace qlm::base::testing
