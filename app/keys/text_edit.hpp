#pragma once
// The client's one-line text editor: the menu's text fields and the in-game chat input. It keeps
// a caret, an optional selection, a character limit and undo and redo histories, and turns key
// presses into edits, caret moves and clipboard transfers. It draws nothing; its owners read
// `text`, `caret` and `anchor` directly (a click sets `caret` and clears `anchor`).
//
// Every position is a character index: a count of Unicode scalar values, never bytes.

#include "keys/clipboard.hpp"
#include "keys/key_index.hpp"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

struct EditSnapshot {
  std::string text;
  std::size_t caret = 0;
  bool operator==(const EditSnapshot&) const = default;
};

// What the last key press could not insert, so that its field can say so instead of dropping it
// silently: a paste longer than the room left, or text with characters the field does not take.
enum class InsertLoss : unsigned char { None, CutAtLimit, Refused };

struct TextEdit {
  static constexpr std::size_t HISTORY_LIMIT = 100;  // snapshots in undo and redo together

  std::string text;                   // UTF-8
  std::size_t caret = 0;              // 0 .. character count
  std::optional<std::size_t> anchor;  // the selection's other end; none (or == caret) for none
  std::size_t max_chars = 128;        // insertion stops here; a longer initial text is kept
  // The characters a field takes, typed or pasted, besides dropping controls; none: all of them.
  bool (*accepts)(char32_t) = nullptr;
  std::deque<EditSnapshot> undo_history;    // oldest first
  std::deque<EditSnapshot> redo_history;    // oldest first; filled only by undo
  InsertLoss last_loss = InsertLoss::None;  // of the last insertion; every key press clears it

  TextEdit() = default;
  // An editor holding `text` (not cut to the limit) with the caret at its end.
  explicit TextEdit(std::string text);
  // An empty editor of a field with its own limit and characters.
  static TextEdit limited(std::size_t max_chars, bool (*accepts)(char32_t) = nullptr);

  // One key press or auto-repeat: `key` the physical key, `typed` the text the press produced
  // (none for keys that produce none), `ctrl` and `shift` the modifier states.
  void handle_key(KeyIndex key, std::optional<std::string_view> typed, bool ctrl, bool shift,
                  Clipboard& clipboard);

  // Replaces the selection by `text` with tabs and line feeds as spaces and other controls
  // dropped, and the characters a field with its own characters does not take dropped too, as
  // far as the limit allows; `last_loss` says when something was dropped or cut.
  void insert(std::string_view text);
  // Inserts the clipboard's text. A field with its own characters takes it without the white
  // space around it (a copied word often ends with a line break), and whole or not at all: a
  // pasted "12ab34" is no price, and its digits alone would be a wrong one.
  void paste(Clipboard& clipboard);

  // The selected part of `text`, or none without a selection.
  std::optional<std::string_view> selected_text() const;
  // Removes the selection and puts the caret at its start; without one nothing changes.
  void delete_selection();

  // Records the text and caret for undo (unless the text equals the last snapshot's) and
  // forgets what could be redone.
  void push_undo();
  void undo();
  void redo();

 private:
  struct Range {
    std::size_t start;
    std::size_t end;
  };
  std::optional<Range> selection() const;
  std::size_t length() const;
  void copy_selection(Clipboard& clipboard) const;
  void cut(Clipboard& clipboard);
  void delete_toward(std::size_t other_end);
  void move_caret(std::size_t target, bool shift);
  void step_history(std::deque<EditSnapshot>& from, std::deque<EditSnapshot>& to);
};

// Word motion over White_Space: the start of the next word (or the end) from index `i`, and the
// start of this or the previous word (or 0).
std::size_t next_word_boundary(std::string_view text, std::size_t i);
std::size_t prev_word_boundary(std::string_view text, std::size_t i);

// The number of Unicode scalar values of a UTF-8 text.
std::size_t char_count(std::string_view text);

}  // namespace qlm::app
