/*
 * Drives the text editor mostly through key presses, as its owners would, and checks text, caret,
 * selection, histories and clipboard. The Editor helper ties an editor to a clipboard in memory,
 * so most tests see exactly what was copied and how often. Tests also set `caret` and `anchor`
 * directly to start from a chosen selection. The groups cover word motion, insertion and its
 * limits, clipboard transfers, deletion, caret rules and history.
 */
#include "keys/text_edit.hpp"

#include "keys/fake_clipboard.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace qlm::app;

namespace {

using qlm::app::testing::FakeClipboard;

// `clipboard` must be declared after `board`, whose ops() it is built from. Its functions keep a
// pointer to that board, so a copied Editor would still use the first one's board.
struct Editor {
  TextEdit edit;
  FakeClipboard board;
  Clipboard clipboard = board.ops();

  explicit Editor(std::string text = "") : edit(std::move(text)) {}
  void press(KeyIndex key, bool ctrl = false, bool shift = false) {
    edit.handle_key(key, std::nullopt, ctrl, shift, clipboard);
  }
  // KeyQ has no shortcut in handle_key, so the press goes straight to the typing step.
  void type(std::string_view typed, KeyIndex key = key::KeyQ) {
    edit.handle_key(key, typed, false, false, clipboard);
  }
};

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

TEST(WordBoundaries, StepOverWordsAndWhiteSpace) {
  const std::string text = "ab  cd ef";
  struct Case {
    std::size_t from, next, prev;
  };
  // The words start at 0, 4 and 7. From 3, inside the gap, next only has to finish the white space
  // and gives 4, while prev crosses the gap and the first word to 0.
  const Case cases[] = {
      {0, 4, 0}, {1, 4, 0}, {2, 4, 0}, {3, 4, 0}, {4, 7, 0},
      {5, 7, 4}, {6, 7, 4}, {7, 9, 4}, {8, 9, 7}, {9, 9, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_word_boundary(text, c.from), c.next) << c.from;
    EXPECT_EQ(prev_word_boundary(text, c.from), c.prev) << c.from;
  }
  // Past the end the two differ: next returns the index as given, prev first clamps 12 to 9 and
  // then finds 7.
  EXPECT_EQ(next_word_boundary(text, 12), 12u);
  EXPECT_EQ(prev_word_boundary(text, 12), 7u);
  // White_Space beyond ASCII (no-break space, ideographic space); characters count, not bytes.
  const std::string wide = "é\u00A0日本\u3000x";
  // The characters are é 0, no-break space 1, 日 2, 本 3, ideographic space 4 and x 5.
  EXPECT_EQ(next_word_boundary(wide, 0), 2u);
  EXPECT_EQ(next_word_boundary(wide, 2), 5u);
  EXPECT_EQ(prev_word_boundary(wide, 5), 2u);
  EXPECT_EQ(char_count(wide), 6u);
}

TEST(TextEditInsert, PasteTurnsTabsAndLineEndsIntoSpaces) {
  Editor e;
  e.board.content = u"a\tb\r\nc";
  e.press(key::KeyV, true);
  // The carriage return is dropped and the line feed becomes a space, so a Windows line end gives
  // one space and not two.
  EXPECT_EQ(e.edit.text, "a b c");
  EXPECT_EQ(e.edit.caret, 5u);
}

TEST(TextEditInsert, UnpairedSurrogatesPasteAsReplacementCharacters) {
  Editor e;
  // Built from a list of units because a literal pointer would end at the zero. D800 stands before
  // y and DC00 has no high half before it, so each becomes one replacement character; D83D and
  // DE00 form a pair.
  e.board.content = std::u16string{
      u'x', char16_t(0xD800), u'y', char16_t(0xDC00), char16_t(0xD83D), char16_t(0xDE00), 0, u'z'};
  e.press(key::Insert, false, true);
  EXPECT_EQ(e.edit.text, "x\uFFFDy\uFFFD\U0001F600");  // up to the zero unit
  EXPECT_EQ(e.edit.caret, 5u);
}

TEST(TextEditInsert, TheLimitStopsInsertion) {
  Editor full(repeat("a", 130));
  EXPECT_EQ(char_count(full.edit.text), 130u);  // not cut
  // The text is over the limit of 128, so there is no room, but insert() takes its snapshot before
  // it measures the room.
  full.type("b");
  EXPECT_EQ(full.edit.text, repeat("a", 130));
  EXPECT_EQ(full.edit.undo_history.size(), 1u);  // a snapshot even so
  full.type("b");
  EXPECT_EQ(full.edit.undo_history.size(), 1u);  // same text as the last snapshot

  Editor nearly(repeat("a", 127));
  nearly.board.content = u"xyz";
  nearly.press(key::KeyV, true);
  EXPECT_EQ(nearly.edit.text, repeat("a", 127) + "x");

  // Replacing 3 of 128 characters leaves 125, so the three pasted ones fit exactly.
  Editor selected(repeat("a", 128));
  selected.edit.anchor = 0;
  selected.edit.caret = 3;
  selected.board.content = u"xyz";
  selected.press(key::KeyV, true);
  EXPECT_EQ(selected.edit.text, "xyz" + repeat("a", 125));
  EXPECT_EQ(selected.edit.caret, 3u);
}

// What an insertion could not take is kept for the field to say, until the next key press.
TEST(TextEditInsert, TheLastLossSaysWhatWasCutOrRefused) {
  Editor nearly(repeat("a", 127));
  nearly.board.content = u"xyz";
  nearly.press(key::KeyV, true);
  EXPECT_EQ(nearly.edit.last_loss, InsertLoss::CutAtLimit);
  nearly.press(key::Backspace);
  EXPECT_EQ(nearly.edit.last_loss, InsertLoss::None) << "the next key clears it";
  // The paste filled the text to 128 and Backspace took it to 127, so this character uses the last
  // place.
  nearly.type("b");
  EXPECT_EQ(nearly.edit.last_loss, InsertLoss::None) << "exactly full is no cut";

  // A lambda without captures converts to the plain function pointer that `accepts` holds.
  const auto digits = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  struct Case {
    const char16_t* pasted;
    const char* kept;
    InsertLoss loss;
  };
  // The refused rows leave the field empty although they contain digits. The last row has nine
  // accepted digits for seven places, so it is cut and not refused.
  const Case cases[] = {
      {u"1,250 fame", "", InsertLoss::Refused},  // whole or not at all
      {u"12ab34", "", InsertLoss::Refused},
      {u"  1250\r\n", "1250", InsertLoss::None},  // the white space around a copied number
      {u"123456789", "1234567", InsertLoss::CutAtLimit},
  };
  for (const Case& c : cases) {
    Editor price;
    // Only the editor is replaced; the clipboard stays tied to the same board.
    price.edit = TextEdit::limited(7, digits);
    price.board.content = c.pasted;
    price.press(key::KeyV, true);
    EXPECT_EQ(price.edit.text, c.kept);
    EXPECT_EQ(price.edit.last_loss, c.loss);
  }
  Editor price;
  price.edit = TextEdit::limited(7, digits);
  // Typing filters character by character, unlike a paste: the "a" is dropped and both digits go
  // in.
  price.type("1a2");
  EXPECT_EQ(price.edit.text, "12") << "typed text keeps what the field takes";
  EXPECT_EQ(price.edit.last_loss, InsertLoss::Refused);
  Editor chat;
  chat.board.content = u" world ";
  chat.press(key::KeyV, true);
  EXPECT_EQ(chat.edit.text, " world ") << "a field of any characters pastes as it is";
}

TEST(TextEditInsert, ControlCharactersAlone) {
  Editor typed("abc");
  // handle_key finds nothing printable and does not call insert at all.
  typed.type("\x01\x7F\u0085");
  EXPECT_EQ(typed.edit.text, "abc");
  EXPECT_TRUE(typed.edit.undo_history.empty());

  Editor pasted("abc");
  pasted.board.content = u"\r\x1B";
  // A paste does reach insert, but with the text filtered to nothing and no selection it returns
  // before the snapshot.
  pasted.press(key::KeyV, true);
  EXPECT_TRUE(pasted.edit.undo_history.empty());
  // The caret is still at 3, so this selects "bc".
  pasted.edit.anchor = 1;
  pasted.press(key::KeyV, true);  // deletes the selection
  EXPECT_EQ(pasted.edit.text, "a");
  EXPECT_EQ(pasted.edit.undo_history.size(), 1u);

  Editor ctrl("abc");
  ctrl.edit.handle_key(key::KeyQ, "q", true, false, ctrl.clipboard);  // Ctrl drops typed text
  EXPECT_EQ(ctrl.edit.text, "abc");
  ctrl.type("Z", key::KeyZ);    // KeyZ without Ctrl types
  ctrl.type("x", key::Insert);  // plain Insert types too
  EXPECT_EQ(ctrl.edit.text, "abcZx");
}

TEST(TextEditClipboard, CopyAndCut) {
  Editor e("héllo world");
  e.press(key::KeyC, true);  // no selection: clipboard untouched
  e.edit.anchor = e.edit.caret;
  e.press(key::KeyC, true);  // empty selection
  EXPECT_EQ(e.board.writes, 0);

  // Five characters but six bytes, since é takes two; a mix-up of the two counts would cut the
  // word short.
  e.edit.anchor = 0;
  e.edit.caret = 5;
  e.press(key::Insert, true);
  EXPECT_EQ(e.board.content, u"héllo");
  e.press(key::Delete, false, true);  // Shift+Delete cuts
  EXPECT_EQ(e.edit.text, " world");
  EXPECT_EQ(e.edit.caret, 0u);
  EXPECT_EQ(e.board.writes, 2);

  // Plain Delete would have removed the space after the caret, but with Shift the key is a cut,
  // which needs a selection.
  e.press(key::Delete, false, true);  // without a selection: nothing
  EXPECT_EQ(e.edit.text, " world");
  e.press(key::KeyA, true);
  // Shift makes no difference to Ctrl+X.
  e.press(key::KeyX, true, true);
  EXPECT_EQ(e.edit.text, "");
  EXPECT_EQ(e.board.content, u" world");
  e.press(key::KeyZ, true);
  EXPECT_EQ(e.edit.text, " world");

  Editor none("abc");
  none.edit.anchor = 0;
  Clipboard empty = no_clipboard();
  none.edit.handle_key(key::KeyX, std::nullopt, true, false, empty);  // a cut deletes even if the copy fails
  EXPECT_EQ(none.edit.text, "");
}

#ifdef _WIN32
// The system's clipboard: a cut in one editor pastes into another, a character beyond 16 bits
// included, and other programs find the text in the Unicode format.
TEST(WindowsClipboard, ACutInOneEditorPastesIntoAnother) {
  // This uses the system's real clipboard, so running the test replaces whatever it held.
  Clipboard clipboard = windows_clipboard();
  TextEdit from("copy h\u00E9llo \U0001F600 end");
  // Positions 5 to 12 cover "héllo", a space and the emoji, which counts as one character here
  // although it takes two UTF-16 units. That makes seven characters, so the paste at 1 ends with
  // the caret at 8.
  from.anchor = 5;
  from.caret = 12;
  from.handle_key(key::KeyX, std::nullopt, true, false, clipboard);
  EXPECT_EQ(from.text, "copy  end");
  EXPECT_EQ(clipboard.read_text(), u"h\u00E9llo \U0001F600");
  TextEdit to("[]");
  to.caret = 1;
  to.handle_key(key::KeyV, std::nullopt, true, false, clipboard);
  EXPECT_EQ(to.text, "[h\u00E9llo \U0001F600]");
  EXPECT_EQ(to.caret, 8u);
}
#endif

TEST(TextEditDelete, BackspaceAndDelete) {
  Editor e("ab");
  e.edit.caret = 0;
  // With nothing before the caret the key must not leave a snapshot, or a later undo would seem to
  // do nothing.
  e.press(key::Backspace);
  EXPECT_EQ(e.edit.text, "ab");
  EXPECT_TRUE(e.edit.undo_history.empty());
  e.edit.caret = 2;
  e.press(key::Delete);  // at the end
  EXPECT_TRUE(e.edit.undo_history.empty());
  e.press(key::Backspace, false, true);  // Shift ignored
  EXPECT_EQ(e.edit.text, "a");

  Editor word("one two  three");
  word.edit.caret = 9;  // the start of "three"
  // From 9 the motion crosses both spaces and then "two" to 4, so characters 4 to 9 go.
  word.press(key::Backspace, true);
  EXPECT_EQ(word.edit.text, "one three");
  EXPECT_EQ(word.edit.caret, 4u);
  word.edit.caret = 0;
  word.press(key::Delete, true, true);  // Ctrl+Shift+Delete: forward to the next word
  EXPECT_EQ(word.edit.text, "three");
  word.press(key::Delete);
  EXPECT_EQ(word.edit.text, "hree");
  // Selects "re" in "hree", which is all that goes; a word deletion from 3 would have taken "hre".
  word.edit.anchor = 1;
  word.edit.caret = 3;
  word.press(key::Backspace, true);  // a selection goes first, Ctrl or not
  EXPECT_EQ(word.edit.text, "he");
}

TEST(TextEditCaret, SelectionRule) {
  Editor e("abcdefgh");
  e.edit.caret = 2;
  // The first press fixes the anchor at the old caret, 2, and the next two only move the caret.
  for (int i = 0; i < 3; ++i) e.press(key::ArrowRight, false, true);
  EXPECT_EQ(e.edit.anchor, 2u);
  EXPECT_EQ(e.edit.caret, 5u);
  EXPECT_EQ(e.edit.selected_text(), "cde");
  e.press(key::ArrowLeft);  // collapses to the start
  EXPECT_EQ(e.edit.caret, 2u);
  EXPECT_EQ(e.edit.anchor, std::nullopt);

  e.edit.anchor = 2;
  e.edit.caret = 5;
  e.press(key::ArrowRight);  // collapses to the end
  EXPECT_EQ(e.edit.caret, 5u);
  // The plain arrow before this cleared the anchor, so Shift+Home fixes a new one at 5.
  e.press(key::Home, false, true);
  EXPECT_EQ(e.edit.anchor, 5u);
  EXPECT_EQ(e.edit.caret, 0u);
  e.press(key::End, false, true);  // the fixed end stays
  EXPECT_EQ(e.edit.anchor, 5u);
  EXPECT_EQ(e.edit.caret, 8u);
  e.press(key::ArrowRight);
  EXPECT_EQ(e.edit.caret, 8u);  // collapsed at the end, not past it
  e.press(key::ArrowRight);
  EXPECT_EQ(e.edit.caret, 8u);
  e.press(key::Home, true);  // Ctrl+Home is not a row: nothing
  EXPECT_EQ(e.edit.caret, 8u);
  e.edit.caret = 0;
  e.press(key::ArrowLeft);
  EXPECT_EQ(e.edit.caret, 0u);

  Editor words("one two three");
  words.edit.anchor = 0;
  words.edit.caret = 9;
  // The caret at 9 is one character into "three", so the word motion goes to 8; collapsing the
  // selection would have given 0.
  words.press(key::ArrowLeft, true);  // from the caret, not the selection's start
  EXPECT_EQ(words.edit.caret, 8u);
  EXPECT_EQ(words.edit.anchor, std::nullopt);
  words.press(key::ArrowRight, true, true);
  EXPECT_EQ(words.edit.anchor, 8u);
  EXPECT_EQ(words.edit.caret, 13u);

  Editor all("xyz");
  all.edit.caret = 1;
  all.press(key::KeyA, true);
  EXPECT_EQ(all.edit.anchor, 0u);
  EXPECT_EQ(all.edit.caret, 3u);
  // The caret is first brought back from 10 to 3, the text's end, and then moves one to the left.
  all.edit.caret = 10;  // an owner may set the caret anywhere; keys clamp it
  all.press(key::ArrowLeft, false, true);
  EXPECT_EQ(all.edit.caret, 2u);
}

TEST(TextEditHistory, UndoAndRedo) {
  Editor e;
  e.type("a");
  e.type("b");
  e.type("c");
  // Each snapshot holds the state before its letter: the empty text, "a" and "ab".
  EXPECT_EQ(e.edit.undo_history.size(), 3u);
  for (const char* expected : {"ab", "a", ""}) {
    e.press(key::KeyZ, true);
    EXPECT_EQ(e.edit.text, expected);
  }
  e.press(key::KeyZ, true);  // nothing left
  EXPECT_EQ(e.edit.text, "");
  e.press(key::KeyZ, true, true);
  EXPECT_EQ(e.edit.text, "a");
  e.press(key::KeyY, true);
  EXPECT_EQ(e.edit.text, "ab");
  EXPECT_EQ(e.edit.caret, 2u);
  e.type("x");  // a new edit forgets the redo list
  EXPECT_TRUE(e.edit.redo_history.empty());
  e.press(key::KeyY, true);
  EXPECT_EQ(e.edit.text, "abx");
}

TEST(TextEditHistory, OnlyTheLastHundredStatesCanBeRestored) {
  Editor e;
  // The default limit of 128 would stop the typing before 150 characters.
  e.edit.max_chars = 200;
  for (int i = 0; i < 150; ++i) e.type("z");
  EXPECT_EQ(e.edit.undo_history.size(), TextEdit::HISTORY_LIMIT);
  for (int i = 0; i < 120; ++i) e.press(key::KeyZ, true);
  // The 150 snapshots would hold 0 to 149 characters; the newest hundred hold 50 to 149, so the
  // undo presses stop at 50.
  EXPECT_EQ(e.edit.text, repeat("z", 50));
  EXPECT_EQ(e.edit.undo_history.size() + e.edit.redo_history.size(), TextEdit::HISTORY_LIMIT);
}

TEST(TextEditHistory, RestoredCaretIsClampedToTheText) {
  TextEdit edit("abcdef");
  // A caret of 6 does not fit "ab", so undo must clamp it to 2, while the state it replaces goes
  // to the redo list with its own caret unchanged.
  edit.undo_history.push_back({"ab", 6});
  edit.undo();
  EXPECT_EQ(edit.text, "ab");
  EXPECT_EQ(edit.caret, 2u);
  ASSERT_EQ(edit.redo_history.size(), 1u);
  EXPECT_EQ(edit.redo_history.back(), (EditSnapshot{"abcdef", 6}));
}
