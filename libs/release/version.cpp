/*
 * Splits version texts into numbers and compares them position by position. compare_versions trims
 * both texts, has version_components split them, and component_value reads each part. No text is
 * an error: unreadable parts become 0, so any two texts have an order.
 */
#include "release/version.hpp"

#include <algorithm>
#include <charconv>

#include "base/unicode.hpp"

namespace qlm::release {
namespace {

uint64_t component_value(std::string_view part) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // from_chars accepts no sign or white space, so a full-length read means "digits only".
  if (part.empty() || error != std::errc() || end != part.data() + part.size()) return 0;
  return value;
}

}  // namespace

std::string_view client_version() { return QLM_CLIENT_VERSION; }

std::string_view build_identifier() { return QLM_BUILD_ID; }

std::vector<uint64_t> version_components(std::string_view text) {
  std::vector<uint64_t> components;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    // At the last part dot is npos, and the oversized count makes substr stop at the end. The push
    // comes before the exit test, so even empty text gives one component.
    components.push_back(component_value(text.substr(start, dot - start)));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return components;
}

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  // Trimming comes first because a part such as " 2" would count as 0.
  const std::vector<uint64_t> left = version_components(base::trim_white_space(a));
  const std::vector<uint64_t> right = version_components(base::trim_white_space(b));
  const size_t positions = std::max(left.size(), right.size());
  for (size_t i = 0; i < positions; ++i) {
    const uint64_t l = i < left.size() ? left[i] : 0;
    const uint64_t r = i < right.size() ? right[i] : 0;
    // The first difference decides: "2" beats "1.99.99" at position 0.
    if (l != r) return l <=> r;
  }
  return std::strong_ordering::equal;
}

}  // namespace qlm::release
