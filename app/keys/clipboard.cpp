/*
 * Converts text between UTF-8 and UTF-16 and provides two clipboards, an inert one and one over
 * the Windows calls. Writing goes through clipboard_set_text, which converts before calling the
 * table; readers receive raw UTF-16 and convert it with utf16_to_utf8.
 */
#include "keys/clipboard.hpp"

#include "base/utf8.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>

namespace qlm::app {

Clipboard no_clipboard() {
  return Clipboard{[] { return std::optional<std::u16string>{}; }, [](std::u16string_view) {}};
}

void clipboard_set_text(Clipboard& clipboard, std::string_view text) {
  // Calling an empty std::function throws, so a table without a write operation is skipped.
  if (clipboard.write_text) clipboard.write_text(utf8_to_utf16(text));
}

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // U+1F600. The extra step below keeps the low half from being read again.
      base::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      base::append_utf8(out, 0xFFFD);
    } else {
      base::append_utf8(out, unit);
    }
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = base::next_code_point(text, at);
    if (c >= 0x10000) {
      // The reverse split: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and
      // lower bits 0x200 give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

#ifdef _WIN32

Clipboard windows_clipboard() {
  Clipboard clipboard;
  clipboard.read_text = []() -> std::optional<std::u16string> {
    if (!OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::u16string> text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* units = static_cast<const char16_t*>(GlobalLock(data))) {
        // Copied while locked, because the block belongs to the clipboard.
        text = std::u16string(units);
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return text;
  };
  clipboard.write_text = [](std::u16string_view units) {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    const std::size_t bytes = (units.size() + 1) * sizeof(char16_t);
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
      if (auto* target = static_cast<char16_t*>(GlobalLock(block))) {
        std::memcpy(target, units.data(), units.size() * sizeof(char16_t));
        target[units.size()] = 0;
        GlobalUnlock(block);
        // On success the system owns the block, so it is freed only when the call fails.
        if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
      } else {
        GlobalFree(block);
      }
    }
    CloseClipboard();
  };
  return clipboard;
}

#endif

}  // namespace qlm::app
