/*
 * Breaks text into lines by measuring it, first by paragraph and then greedily word by word, and
 * can keep the last result with its inputs so that an unchanged text is not measured again.
 */
#include "hud/text_wrap.hpp"

#include "gfx/text.hpp"
#include "gfx/ui.hpp"

namespace qlm::app {

std::vector<std::string> wrap_text_lines(UiCtx& ui, std::string_view text, float size, float width) {
  std::vector<std::string> lines;
  const uint32_t px = pixel_size(size);
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const std::string_view paragraph = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    std::string line;
    size_t word_start = 0;
    while (true) {
      const size_t word_end = paragraph.find(' ', word_start);
      const std::string_view word =
          paragraph.substr(word_start, word_end == std::string_view::npos ? paragraph.npos : word_end - word_start);
      // The first word is taken unmeasured, which keeps an overlong word whole. Leading spaces
      // vanish, as the line is still empty after an empty word.
      if (line.empty()) {
        line = word;
      } else {
        std::string candidate = line + " " + std::string(word);
        if (text_advance(ui.glyphs, ui.fonts, ui.renderer, candidate, px, 0) > width) {
          lines.push_back(std::move(line));
          line = word;
        } else {
          line = std::move(candidate);
        }
      }
      if (word_end == std::string_view::npos) break;
      word_start = word_end + 1;
    }
    // Runs for empty paragraphs too: "a\n\nb" gives three lines.
    lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

const std::vector<std::string>& wrap_text_lines_once(WrappedLines& last, UiCtx& ui, std::string_view text,
                                                     float size, float width) {
  if (!last.made || last.text != text || last.size != size || last.width != width) {
    last.lines = wrap_text_lines(ui, text, size, width);
    last.text = text;
    last.size = size;
    last.width = width;
    last.made = true;
  }
  // The reference points into `last`, so a later call with other inputs replaces the lines behind
  // it.
  return last.lines;
}

}  // namespace qlm::app
