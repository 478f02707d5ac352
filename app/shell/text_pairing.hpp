#pragma once
// Pairs the text the window system produces with the key press that produced it. The text comes
// as an event of its own, and not always right after its press: SDL's Windows back-end makes it
// from a later message, so two presses can come before their two texts, or a release before the
// text. A press that may produce text therefore waits, with every key event after it, until a
// text comes for it or the window system's queue is empty; a text that finds no waiting press
// (an input method's, or one that came later still) goes on as typed text of its own.

#include "client/app_event.hpp"

#include <deque>
#include <string>
#include <variant>
#include <vector>

namespace qlm::app {

// A key event with the modifier states it came with.
struct ModifiedKey {
  ModifiersEvent modifiers;
  KeyEvent key;
};

using PairedInput = std::variant<ModifiedKey, TypedText>;

class TextPairing {
 public:
  // `may_type`: a press that may still be followed by its text.
  std::vector<PairedInput> key(ModifiedKey event, bool may_type);
  std::vector<PairedInput> text(std::string text);
  // The window system has nothing more for now: the waiting presses go on without text.
  std::vector<PairedInput> flush();
  bool holding() const { return !held_.empty(); }

 private:
  struct Held {
    ModifiedKey event;
    bool waits = false;
  };
  std::vector<PairedInput> take_ready();

  std::deque<Held> held_;
};

}  // namespace qlm::app
