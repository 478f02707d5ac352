/*
 * Decides whether a release may use a path, and makes the key by which two accepted paths are
 * compared. check_release_path first applies the general rule for relative names, then passes each
 * segment to check_segment, and the first refusal is returned. The Windows rules apply on every
 * host, so a name's acceptance doesn't depend on where the check runs. file_identity does no
 * checking and expects a path that has passed.
 */
#include "release/release_path.hpp"

#include <array>

#include "base/paths.hpp"
#include "base/unicode.hpp"

namespace qlm::release {
namespace {

// Independent of the locale; bytes of multi-byte UTF-8 characters pass unchanged.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ascii_blind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// Windows opens a device for these names whatever follows the first dot ("nul.txt", "COM1 .x").
bool is_device_name(std::string_view segment) {
  // Without a dot, find gives npos and the whole segment is the stem; "aux.tar.gz" gives "aux".
  std::string_view stem = segment.substr(0, segment.find('.'));
  while (stem.ends_with(' ')) stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const std::string_view name : kPlain) {
    if (equals_ascii_blind(stem, name)) return true;
  }
  for (const std::string_view port : {std::string_view("COM"), std::string_view("LPT")}) {
    // At least one character must follow the port's name, so plain "lpt" is an ordinary file name.
    if (stem.size() < 4 || !equals_ascii_blind(stem.substr(0, 3), port)) continue;
    const std::string_view number = stem.substr(3);
    // A digit, or the superscripts one, two and three, which Windows takes as digits here.
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
    // Each superscript is two bytes in UTF-8, so the one-character test above can't match it.
    if (number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3") return true;
  }
  return false;
}

base::Status check_segment(std::string_view segment) {
  // Must come first: back() below needs a segment that isn't empty.
  if (segment.empty() || segment == ".") return base::Error{"empty or \".\" segment in file name"};
  if (segment.back() == '.' || segment.back() == ' ')
    return base::Error{"a segment ends with a dot or a space, which Windows drops"};
  for (const char c : segment) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast, every non-ASCII
    // name would count as having control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return base::Error{"control character in file name"};
    if (std::string_view(":<>\"|?*").find(c) != std::string_view::npos)
      return base::Error{"a character that Windows file names cannot hold"};
  }
  if (is_device_name(segment)) return base::Error{"a Windows device name"};
  return {};
}

}  // namespace

base::Status check_release_path(std::string_view path) {
  if (base::Status inside = base::check_relative_name(path); !inside) return inside;
  // One spelling per file: the asset clean-up compares the release's names with listed ones.
  for (size_t begin = 0; begin <= path.size();) {
    size_t end = path.find('/', begin);
    if (end == std::string_view::npos) end = path.size();
    if (base::Status segment = check_segment(path.substr(begin, end - begin)); !segment) return segment;
    // For "a/" this sets begin to 2, the path's length, and the loop runs once more to find the
    // empty last segment. After a last segment, begin passes the length and the loop ends.
    begin = end + 1;
  }
  return {};
}

std::string file_identity(std::string_view path, NameMatching matching) {
  if (matching == NameMatching::exact) return std::string(path);
  return base::to_upper_simple(path);
}

}  // namespace qlm::release
