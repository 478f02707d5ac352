#pragma once
// The clipboard as the text editor sees it: a small table of two operations on Unicode text in
// UTF-16 units, so that each platform's clipboard (the window shell's, or the Windows calls) can
// stand behind it and tests can use a plain string. Texts are UTF-8 everywhere else and are
// converted only here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

struct Clipboard {
  // The clipboard's Unicode text (up to its first zero unit), or none when it holds no text or
  // cannot be opened.
  std::function<std::optional<std::u16string>()> read_text;
  // Replaces the clipboard's contents by the text; failures leave it as the platform leaves it.
  std::function<void(std::u16string_view)> write_text;
};

// A clipboard that holds nothing and ignores writes.
Clipboard no_clipboard();

#ifdef _WIN32
// The Windows clipboard in its CF_UNICODETEXT format, opened with no owner window for each call.
Clipboard windows_clipboard();
#endif

// Puts a UTF-8 text on the clipboard as Unicode text.
void clipboard_set_text(Clipboard& clipboard, std::string_view text);

// UTF-16 units up to the first zero unit as UTF-8: a surrogate pair gives one character, an
// unpaired surrogate gives U+FFFD (a high surrogate before another unit leaves that unit to be
// read on its own).
std::string utf16_to_utf8(std::u16string_view units);

// Valid UTF-8 as UTF-16 units.
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace qlm::app
