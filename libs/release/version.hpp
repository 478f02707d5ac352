#pragma once
// Version texts such as "1.2.8", ordered number by number between the dots.

#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qlm::release {

// This program's own version ("1.2.8"), the version of the top-level CMake project.
std::string_view client_version();

// Eight hexadecimal digits that tell this build apart from others of the same version.
std::string_view build_identifier();

// The numbers between the dots; a part that is empty, not all digits, or too large counts as 0.
std::vector<uint64_t> version_components(std::string_view text);

// The order of `a` relative to `b`. White space at both ends is ignored and missing positions
// count as 0, so "1.2" equals "1.2.0" and "1.10" is greater than "1.9".
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

}  // namespace qlm::release
