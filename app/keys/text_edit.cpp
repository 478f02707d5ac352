/*
 * Turns key presses into changes of one line of text. handle_key first clears the last loss and
 * brings caret and anchor within the text, then runs a shortcut or passes typed text to insert.
 * Edits share one order: push_undo records the state, delete_selection removes the selected range,
 * and only then is new text placed. Positions count characters and are turned into byte offsets
 * just before the string is touched. Undo and redo are one operation with the two histories
 * swapped.
 */
#include "keys/text_edit.hpp"

#include "base/unicode.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <vector>

namespace qlm::app {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> chars;
  for (std::size_t at = 0; at < text.size();) chars.push_back(base::next_code_point(text, at));
  return chars;
}

// Tabs and line feeds become spaces; every other control character is dropped.
std::string filter_for_insert(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = base::next_code_point(text, at);
    if (c == U'\t' || c == U'\n') c = U' ';
    if (!is_control(c)) base::append_utf8(out, c);
  }
  return out;
}

// Unlike filter_for_insert, this counts tabs and line feeds as controls, so a key press that
// produces only "\t" inserts nothing, while a pasted tab becomes a space.
bool has_printable(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (!is_control(base::next_code_point(text, at))) return true;
  }
  return false;
}

}  // namespace

std::size_t char_count(std::string_view text) { return base::code_point_count(text); }

std::size_t next_word_boundary(std::string_view text, std::size_t i) {
  const auto chars = decode(text);
  // An index at or past the end comes back unchanged, whereas prev_word_boundary clamps it first.
  if (i >= chars.size()) return i;
  while (i < chars.size() && !base::is_white_space(chars[i])) ++i;
  while (i < chars.size() && base::is_white_space(chars[i])) ++i;
  return i;
}

// Goes back over white space first and then over the word before it, so from the "e" of "ab  cd
// ef" (7) it reaches 4, the start of "cd".
std::size_t prev_word_boundary(std::string_view text, std::size_t i) {
  const auto chars = decode(text);
  i = std::min(i, chars.size());
  while (i > 0 && base::is_white_space(chars[i - 1])) --i;
  while (i > 0 && !base::is_white_space(chars[i - 1])) --i;
  return i;
}

// The caret is counted from the member `text`, which is declared before it and so is already
// built.
TextEdit::TextEdit(std::string initial)
    : text(base::is_valid_utf8(initial) ? std::move(initial) : base::decode_utf8_lossy(initial)),
      caret(char_count(text)) {}

TextEdit TextEdit::limited(std::size_t max_chars, bool (*accepts)(char32_t)) {
  TextEdit edit;
  edit.max_chars = max_chars;
  edit.accepts = accepts;
  return edit;
}

std::size_t TextEdit::length() const { return char_count(text); }

std::optional<TextEdit::Range> TextEdit::selection() const {
  if (!anchor || *anchor == caret) return std::nullopt;
  const std::size_t n = length();
  // The anchor may lie on either side of the caret: anchor 5 with caret 2 gives 2 to 5.
  return Range{std::min({*anchor, caret, n}), std::min(std::max(*anchor, caret), n)};
}

std::optional<std::string_view> TextEdit::selected_text() const {
  const auto range = selection();
  if (!range) return std::nullopt;
  const std::size_t from = base::byte_offset_of(text, range->start);
  // The view points into `text` and is valid only until the text changes.
  return std::string_view(text).substr(from, base::byte_offset_of(text, range->end) - from);
}

void TextEdit::delete_selection() {
  const auto range = selection();
  if (!range) return;
  const std::size_t from = base::byte_offset_of(text, range->start);
  text.erase(from, base::byte_offset_of(text, range->end) - from);
  caret = range->start;
  anchor.reset();
}

void TextEdit::push_undo() {
  // A second snapshot of the same text would make one undo step change nothing visible. The redo
  // list is cleared even when the snapshot is skipped.
  if (undo_history.empty() || undo_history.back().text != text) {
    if (undo_history.size() >= HISTORY_LIMIT) undo_history.pop_front();
    undo_history.push_back({text, caret});
  }
  redo_history.clear();
}

void TextEdit::undo() { step_history(undo_history, redo_history); }
void TextEdit::redo() { step_history(redo_history, undo_history); }

// Restores the newest snapshot of `from` and keeps the state it replaces on `to`.
void TextEdit::step_history(std::deque<EditSnapshot>& from, std::deque<EditSnapshot>& to) {
  if (from.empty()) return;
  EditSnapshot snapshot = std::move(from.back());
  from.pop_back();
  // One snapshot leaves `from` and one enters `to`, so the total held by both histories stays the
  // same.
  to.push_back({std::move(text), caret});
  text = std::move(snapshot.text);
  // Must follow the assignment of `text`, because length() measures the restored text.
  caret = std::min(snapshot.caret, length());
  anchor.reset();
}

void TextEdit::insert(std::string_view typed) {
  std::string filtered =
      filter_for_insert(base::is_valid_utf8(typed) ? std::string(typed) : base::decode_utf8_lossy(typed));
  if (accepts) {
    std::string taken;
    for (std::size_t at = 0; at < filtered.size();) {
      const char32_t c = base::next_code_point(filtered, at);
      if (accepts(c))
        base::append_utf8(taken, c);
      else
        last_loss = InsertLoss::Refused;
    }
    if (taken.empty() && !filtered.empty()) return;  // nothing the field takes: the selection stays
    filtered = std::move(taken);
  }
  // With nothing left to insert, a selection is still deleted, but without one the call must not
  // leave a snapshot.
  if (filtered.empty() && !selection()) return;
  // Taken before the selection goes, so one undo brings back the replaced text as well.
  push_undo();
  delete_selection();
  const std::size_t count = length();
  // The text can already exceed the limit, where a plain unsigned subtraction would wrap. Counting
  // after the deletion lets replaced characters make room: 128 with 3 selected leaves 125 and room
  // for 3.
  const std::size_t room = max_chars > count ? max_chars - count : 0;
  const std::size_t inserted = std::min(room, char_count(filtered));
  if (inserted < char_count(filtered)) last_loss = InsertLoss::CutAtLimit;
  caret = std::min(caret, count);
  // The end offset is found by counting characters, so a cut at the limit falls between characters
  // and not inside one.
  text.insert(base::byte_offset_of(text, caret), filtered, 0, base::byte_offset_of(filtered, inserted));
  caret += inserted;
  anchor.reset();
}

void TextEdit::paste(Clipboard& clipboard) {
  if (!clipboard.read_text) return;
  const auto units = clipboard.read_text();
  if (!units) return;
  const std::string pasted = utf16_to_utf8(*units);
  if (!accepts) return insert(pasted);
  // A pasted text is taken whole or not at all: the digits of "1,250 fame" are no price.
  const std::string_view trimmed = base::trim_white_space(pasted);
  // Checked in the form insert() would produce: a dropped control does not cause a refusal, but
  // "12\n34" becomes "12 34" and its space is put to `accepts`.
  const std::string kept = filter_for_insert(trimmed);
  for (std::size_t at = 0; at < kept.size();) {
    if (accepts(base::next_code_point(kept, at))) continue;
    last_loss = InsertLoss::Refused;
    return;
  }
  insert(trimmed);
}

void TextEdit::copy_selection(Clipboard& clipboard) const {
  if (const auto selected = selected_text()) clipboard_set_text(clipboard, *selected);
}

void TextEdit::cut(Clipboard& clipboard) {
  if (!selection()) return;
  // The copy comes first because it reads the selection that is about to be deleted.
  copy_selection(clipboard);
  push_undo();
  delete_selection();
}

// Deletes the selection, or else the characters between the caret and `other_end`.
void TextEdit::delete_toward(std::size_t other_end) {
  // Setting the anchor makes the span to `other_end` an ordinary selection. If it equals the caret
  // there is still none, and no snapshot is taken.
  if (!selection()) anchor = other_end;
  if (!selection()) return;
  push_undo();
  delete_selection();
}

// Without Shift the selection ends; with Shift it keeps (or gets) its fixed end at the old caret.
void TextEdit::move_caret(std::size_t target, bool shift) {
  if (!shift) {
    anchor.reset();
  } else if (!anchor) {
    anchor = caret;
  }
  // Clamping here lets ArrowRight pass caret + 1 even at the end of the text.
  caret = std::min(target, length());
}

void TextEdit::handle_key(KeyIndex key, std::optional<std::string_view> typed, bool ctrl, bool shift,
                          Clipboard& clipboard) {
  last_loss = InsertLoss::None;
  // Owners may set the caret directly; keep every step below within the text.
  const std::size_t count = length();
  caret = std::min(caret, count);
  if (anchor) anchor = std::min(*anchor, count);

  // In the cases below, `return` means the key is used up, while `break` goes on to the typing
  // step at the end; that is how a plain "c" is typed though Ctrl+C copies.
  switch (key) {
    case key::KeyA:
      if (!ctrl) break;
      anchor = 0;
      caret = count;
      return;
    case key::KeyC:
      if (!ctrl) break;
      copy_selection(clipboard);
      return;
    case key::KeyX:
      if (!ctrl) break;
      cut(clipboard);
      return;
    case key::KeyV:
      if (!ctrl) break;
      paste(clipboard);
      return;
    case key::KeyZ:
      if (!ctrl) break;
      if (shift)
        redo();
      else
        undo();
      return;
    case key::KeyY:
      if (!ctrl) break;
      redo();
      return;
    case key::Insert:
      if (ctrl)
        copy_selection(clipboard);
      else if (shift)
        paste(clipboard);
      else
        break;
      return;
    case key::Backspace:
      // With a selection and the caret at 0, caret - 1 wraps around, but delete_toward ignores its
      // argument when something is selected.
      if (selection() || caret > 0) delete_toward(ctrl ? prev_word_boundary(text, caret) : caret - 1);
      return;
    case key::Delete:
      // Only Shift alone cuts; with Ctrl held as well, Delete removes up to the next word.
      if (shift && !ctrl) {
        cut(clipboard);
      } else if (selection() || caret < count) {
        delete_toward(ctrl ? next_word_boundary(text, caret) : caret + 1);
      }
      return;
    case key::Home:
      if (ctrl) break;
      move_caret(0, shift);
      return;
    case key::End:
      if (ctrl) break;
      move_caret(count, shift);
      return;
    case key::ArrowLeft: {
      const auto range = selection();
      // Ctrl moves by words from the caret even with a selection; a plain arrow collapses the
      // selection to its start.
      const std::size_t target = ctrl              ? prev_word_boundary(text, caret)
                                 : range && !shift ? range->start
                                                   : (caret > 0 ? caret - 1 : 0);
      move_caret(target, shift);
      return;
    }
    case key::ArrowRight: {
      const auto range = selection();
      const std::size_t target = ctrl              ? next_word_boundary(text, caret)
                                 : range && !shift ? range->end
                                                   : caret + 1;
      move_caret(target, shift);
      return;
    }
    default:
      break;
  }
  if (!ctrl && typed && has_printable(*typed)) insert(*typed);
}

}  // namespace qlm::app
