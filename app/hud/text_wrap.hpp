#pragma once
// Word wrap of plain text into lines, for the NPC panels' texts and the changelog window.

#include <string>
#include <string_view>
#include <vector>

namespace qlm::app {

struct UiCtx;

// The text's lines at pixel size round(size) in the regular font, each at most `width` wide where
// a word allows: line feeds start new lines (an empty paragraph gives an empty line), words part
// at single spaces, and a word wider than the width stays whole on a line of its own.
std::vector<std::string> wrap_text_lines(UiCtx& ui, std::string_view text, float size, float width);

// The last wrap of a text drawn every frame and what it was made from.
struct WrappedLines {
  std::string text;
  float size = 0, width = 0;
  bool made = false;
  std::vector<std::string> lines;
};

// `wrap_text_lines`, made again only when the text, the size or the width differs from the last.
const std::vector<std::string>& wrap_text_lines_once(WrappedLines& last, UiCtx& ui, std::string_view text,
                                                     float size, float width);

}  // namespace qlm::app
