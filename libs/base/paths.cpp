/*
 * Converts between file-system paths and UTF-8 text, and vets names before they are joined to a
 * folder. Windows paths are decoded and encoded as UTF-16, while elsewhere the native bytes are
 * used, repaired only on the way to text. The name check works on the text alone and never touches
 * the disk.
 */
#include "base/paths.hpp"

#include "base/utf8.hpp"

#ifdef _WIN32
#include "base/wide_text.hpp"
#endif

namespace qlm::base {

std::string path_to_text(const std::filesystem::path& path) {
#ifdef _WIN32
  // Lone UTF-16 surrogates cannot become UTF-8; replace each unit by U+FFFD.
  std::string out;
  const std::wstring& wide = path.native();
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      // The increment consumes the low half of the pair. D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    }
    append_utf8(out, c);
  }
  return out;
#else
  return decode_utf8_lossy(path.native());
#endif
}

std::filesystem::path text_to_path(std::string_view text) {
#ifdef _WIN32
  // Bytes that are not UTF-8 become U+FFFD; the library's own conversion would throw instead.
  return std::filesystem::path(wide_text(text));
#else
  return std::filesystem::path(std::string(text));
#endif
}

Status check_relative_name(std::string_view name) {
  if (name.empty()) return Error{"empty file name"};
  if (name.front() == '/') return Error{"absolute file name"};
  if (name.find('\\') != std::string_view::npos) return Error{"backslash in file name"};
  if (name.find('\0') != std::string_view::npos) return Error{"NUL byte in file name"};
  const bool drive_letter = (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
  if (name.size() >= 2 && drive_letter && name[1] == ':') return Error{"drive prefix in file name"};
  // With "a/.." the segments start at 0 and 2, and begin = 5 ends the loop. A trailing slash
  // leaves begin equal to the size, where substr still yields a valid empty segment.
  for (size_t begin = 0; begin <= name.size();) {
    size_t end = name.find('/', begin);
    if (end == std::string_view::npos) end = name.size();
    // Whole segments are compared, so "a..b" and "..x" pass.
    if (name.substr(begin, end - begin) == "..") return Error{"\"..\" in file name"};
    begin = end + 1;
  }
  return {};
}

}  // namespace qlm::base
