/*
 * Runs the settings reader and writer and the text editor on arbitrary input and reports the first
 * rule they break. Settings are read, written, read again and written again, and the results are
 * compared. For the editor, bytes are decoded into steps that share one editor and one clipboard;
 * the invariants are tested after each step, so a report names the step that broke them.
 */
#include "prefs/input_checks.hpp"

#include "base/utf8.hpp"
#include "keys/text_edit.hpp"
#include "prefs/settings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace qlm::app {

std::optional<std::string> check_settings_round_trip(std::string_view text) {
  const Settings first = Settings::from_text(text);
  const std::string written = first.to_text();
  if (!written.starts_with("version=1\n") || !written.ends_with('\n'))
    return "the written text is not framed";
  if (written.find("\n\n") != std::string::npos) return "the written text has a blank line";
  if (!base::is_valid_utf8(written)) return "the written text is not UTF-8";
  const Settings second = Settings::from_text(written);
  // The records are compared, not the input with the written text, since the input may hold
  // unknown keys or bad values.
  if (!(second == first)) return "reading the written text gives another record:\n" + written;
  if (second.to_text() != written) return "writing the record again gives another text";
  if (first.sfxVolume < 0 || first.sfxVolume > 1 || first.musicVolume < 0 || first.musicVolume > 1 ||
      first.playerOpacity < 0 || first.playerOpacity > 1 || first.petOpacity < 0 || first.petOpacity > 1 ||
      first.worldZoom < 0.9f || first.worldZoom > 1.3f) {
    return "a number is out of its range";
  }
  return std::nullopt;
}

namespace {

// The keys the editor acts on, and a few it does not.
constexpr std::array<KeyIndex, 16> kEditorKeys = {
    key::KeyA,       key::KeyC,   key::KeyV,      key::KeyX,  key::KeyY, key::KeyZ,
    key::Insert,     key::Delete, key::Backspace, key::Home,  key::End,  key::ArrowLeft,
    key::ArrowRight, key::KeyQ,   key::Tab,       key::Enter,
};

constexpr std::array<std::string_view, 13> kTypedTexts = {
    "a",
    "bc",
    " ",
    "\t",
    "\r\n",
    "\xC3\xA9",
    "\xE6\x97\xA5 \xE6\x9C\xAC",
    "\xF0\x9F\x98\x80",
    "\x01",
    "x y\tz",
    "\xFF",
    "",
    "\xE3\x80\x80w",
};

const std::array<std::u16string, 6> kClipboardTexts = {
    u"paste",
    u"a\tb\r\nc",
    std::u16string{u'x', char16_t(0xD800), u'y'},
    u"",
    u"\u3000long clipboard words here",
    u"\x7F\x9F",
};

std::optional<std::string> check_invariants(const TextEdit& e, std::size_t step) {
  auto fail = [step](std::string_view what) { return fmt::format("step {}: {}", step, what); };
  if (!base::is_valid_utf8(e.text)) return fail("text is not UTF-8");
  const std::size_t count = char_count(e.text);
  if (e.caret > count) return fail("caret beyond the text");
  if (e.anchor && *e.anchor > count) return fail("anchor beyond the text");
  if (count > e.max_chars) return fail("text longer than the limit");
  for (std::size_t at = 0; at < e.text.size();) {
    const char32_t c = base::next_code_point(e.text, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return fail("a control character got in");
  }
  // Undo and redo entries share one limit, so it is their sum that counts.
  if (e.undo_history.size() + e.redo_history.size() > TextEdit::HISTORY_LIMIT)
    return fail("history over its limit");
  const auto selected = e.selected_text();
  // The anchor may lie on either side of the caret: anchor 5 and caret 2 span 3 characters.
  // Without an anchor the span is 0, which matches no selected text or an empty one.
  const std::size_t span = e.anchor ? std::max(*e.anchor, e.caret) - std::min(*e.anchor, e.caret) : 0;
  if ((selected ? char_count(*selected) : 0) != span)
    return fail("selected text does not match the selection");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_text_edit_keys(std::span<const std::uint8_t> data) {
  if (data.empty()) return std::nullopt;
  TextEdit edit;
  // The first byte sets the limit: 128 and above give 128 characters, lower ones 1 to 16, so 20
  // gives 5 and the limit is soon reached.
  edit.max_chars = data[0] >= 128 ? 128 : 1 + data[0] % 16;
  std::optional<std::u16string> board;
  Clipboard clipboard{[&board] { return board; },
                      [&board](std::u16string_view units) { board = std::u16string(units); }};

  // Each step takes three bytes; one or two left over at the end are ignored.
  for (std::size_t i = 1, step = 0; i + 3 <= data.size(); i += 3, ++step) {
    const std::uint8_t key_byte = data[i];
    // Bytes below 200 choose from the editor's list, 37 giving index 5, KeyZ; the rest give an
    // index within 0 to KEY_COUNT inclusive.
    const std::uint8_t flags = data[i + 1];
    const std::uint8_t text_byte = data[i + 2];
    const KeyIndex key = key_byte >= 200 ? static_cast<KeyIndex>(key_byte % (KEY_COUNT + 1))
                                         : kEditorKeys[key_byte % kEditorKeys.size()];
    const bool ctrl = flags & 1;
    const bool shift = flags & 2;
    const std::optional<std::string_view> typed =
        flags & 4 ? std::optional(kTypedTexts[text_byte % kTypedTexts.size()]) : std::nullopt;
    if (flags & 8) board = kClipboardTexts[text_byte % kClipboardTexts.size()];
    if (flags & 16) {  // a click sets the caret directly, perhaps beyond the text
      // The top three bits give a caret of 0 to 7.
      edit.caret = flags >> 5;
      edit.anchor.reset();
    }

    // Noted before the key is handled, because the undo itself changes the history and the text.
    const bool undoing = ctrl && !shift && key == key::KeyZ && !edit.undo_history.empty();
    const std::string before = edit.text;
    edit.handle_key(key, typed, ctrl, shift, clipboard);
    if (auto broken = check_invariants(edit, step)) return broken;
    if (undoing) {
      // The redo runs on a copy, so the check leaves the played sequence as it was.
      TextEdit again = edit;
      again.redo();
      if (again.text != before) return fmt::format("step {}: redo does not restore what undo took", step);
    }
  }
  return std::nullopt;
}

}  // namespace qlm::app
