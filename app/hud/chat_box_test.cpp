// The chat box: colours by sender and channel, the input's visible window, the walk of the log
// with its fade cutoff and scrolling, the sender names a press can open, and the lines kept drawn
// from frame to frame.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "gfx/drawn_text_probe.hpp"
#include "gfx/ui_colours.hpp"
#include "hud/chat_box.hpp"
#include "hud/hud_fixture.hpp"
#include "hud/input_box.hpp"
#include "keys/fake_clipboard.hpp"
#include "keys/text_edit.hpp"
#include "session/game.hpp"
#include "view/frame_layout.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;

// Builds a log line with the common fields first. The order differs from ChatLine's own: text
// comes before recipient here, and time before stars. The default of -1 stars means no badge.
ChatLine chat(std::string name, std::string text, std::string recipient = "", uint32_t name_colour = 0,
              uint32_t text_colour = 0, int32_t time = 0, int32_t stars = -1) {
  return ChatLine{std::move(name), std::move(recipient), std::move(text), name_colour, text_colour, stars, time};
}

struct RunsCase {
  ChatLine line;
  std::vector<ColouredText> runs;
};

// "Tester" is the player's own name in all cases, so the last two rows show one whisper from both
// ends: the one from Bob keeps his name, and the one to Bob gains "To: " and shows the recipient.
TEST(ChatBoxRuns, SenderAndChannelChooseTheColours) {
  const RunsCase cases[] = {
      {chat("Bob", "hi"), {{"<Bob> ", 0x00FF00}, {"hi", 0xFFFFFF}}},
      {chat("Bob", "hi", "", 0x123456, 0x808080), {{"<Bob> ", 0x00FE00}, {"hi", 0x808080}}},
      {chat("Bob", "hi", "", 0xABCDEF), {{"<Bob> ", 0xABCDEF}, {"hi", 0xFFFFFF}}},
      {chat("", "notice"), {{"notice", 0xFFFF00}}},
      {chat("&", "sign"), {{"sign", 0xCCBB00}}},
      {chat("*Help*", "help"), {{"help", 0xFF5B05}}},
      {chat("*Error*", "bad"), {{"bad", 0xFF0000}}},
      {chat("*Client*", "local"), {{"local", 0x0000FF}}},
      {chat("#Goblin Warlord", "roar"), {{"<Goblin Warlord> ", 0xFFA800}, {"roar", 0xFFFFFF}}},
      {chat("@Admin", "news"), {{"<Admin> ", 0xFFFF00}, {"news", 0xFFFF00}}},
      {chat("Bob", "g", "*Guild*"), {{"<Bob> ", 0xA6FF5D}, {"g", 0xA6FF5D}}},
      {chat("Bob", "p", "*Party*"), {{"<Bob> ", 0x78A0FF}, {"p", 0x78A0FF}}},
      // A whisper the player got, and one the player sent.
      {chat("Bob", "psst", "Tester"), {{"<Bob> ", 0x00F0FF}, {"psst", 0x00F0FF}}},
      {chat("Tester", "psst", "Bob"), {{"To: ", 0x00F0FF}, {"<Bob> ", 0x00F0FF}, {"psst", 0x00F0FF}}},
  };
  for (const RunsCase& c : cases)
    EXPECT_EQ(chat_line_runs(c.line, "Tester"), c.runs) << c.line.name << " to " << c.line.recipient;
}

TEST(ChatBoxInput, TheCaretStaysInView) {
  // At the end, 11 characters take 110 pixels and a twelfth would make 120, over the 116 left
  // before the caret. With the caret at 0 the window may use the full 120, which gives 12
  // characters.
  const std::vector<float> advances(40, 10.0f);  // 400 pixels of text in a 120-pixel box
  const InputWindow at_end = input_window(advances, 40, 120);
  EXPECT_EQ(at_end.end, 40u);
  EXPECT_EQ(at_end.start, 29u) << "the last 11 characters fit in 116 pixels";
  const InputWindow at_start = input_window(advances, 0, 120);
  EXPECT_EQ(at_start.start, 0u);
  EXPECT_EQ(at_start.end, 12u);
  // Both limits at once: 11 characters before the caret give 20 - 11 = 9, and 12 from there end at
  // 21.
  const InputWindow middle = input_window(advances, 20, 120);
  EXPECT_EQ(middle.start, 9u);
  EXPECT_EQ(middle.end, 21u);
  // Text narrower than the box is shown whole, wherever the caret is.
  const InputWindow short_text = input_window(std::vector<float>(3, 10.0f), 1, 120);
  EXPECT_EQ(short_text.start, 0u);
  EXPECT_EQ(short_text.end, 3u);
}

TEST(ChatBoxInput, TheScrollNoteCountsTheHiddenLines) {
  EXPECT_EQ(newer_lines_note(7), "7 newer lines below (Page Down)");
}

// The members are initialised in the order they stand: `ui` is made from `null_ui` and `metrics`
// from `layout`, so neither pair may be swapped. `metrics` is not updated when a test changes
// `layout`.
struct ChatBoxWalk : ::testing::Test {
  testing::NullUi null_ui;
  UiCtx ui = null_ui.ui();
  FrameLayout layout{1280, 720, 720.0f / 700, 1074};  // as the frame lays out a 1280 × 720 window
  ChatBoxMetrics metrics = chat_box_metrics(layout);

  // Joins each row's runs into one string and keeps the display's order, so the first entry is the
  // bottom row.
  std::vector<std::string> texts(const ChatDisplay& display) {
    std::vector<std::string> out;
    for (const ChatDisplayLine& line : display.lines) {
      std::string joined;
      for (const ColouredText& run : line.runs) joined += run.text;
      out.push_back(joined);
    }
    return out;
  }
};

// A paste longer than the line takes is cut at the limit, and the line says so until the next key.
TEST_F(ChatBoxWalk, APasteCutAtTheLimitIsSaidOverTheInputLine) {
  testing::FakeClipboard fake;
  Clipboard clipboard = fake.ops();
  // Well over the limit: 300 characters go in and 128 are kept.
  fake.content = std::u16string(300, u'x');
  TextEdit input;
  input.handle_key(key::KeyV, std::nullopt, true, false, clipboard);
  EXPECT_EQ(input.text.size(), 128u);
  const std::string note = "Cut at 128 characters";
  // Must repeat the size worked out in draw_input_line, or the search would look for other glyphs:
  // 14 * 0.85 = 11.9 rounds to 12.
  const float px = std::max(std::round(metrics.font_px * 0.85f), 9.0f);
  const auto shows_note = [&] {
    // Starts an empty frame, so a note left from the draw before can't be found by mistake.
    null_ui.renderer->begin_frame();
    draw_chat_panel(ui, layout, {{}, "Tester", &input, std::nullopt, 0});
    const std::vector<render::Instance> frame(null_ui.renderer->instances.begin(),
                                              null_ui.renderer->instances.end());
    return testing::frame_shows(ui, frame, note, px, 0, toward_white(ui_colour::kError, 0.35f));
  };
  EXPECT_TRUE(shows_note());
  // A key that changes the text normally also ends the report of the loss, so the next frame must
  // be without the note.
  input.handle_key(key::Backspace, std::nullopt, false, false, clipboard);
  EXPECT_FALSE(shows_note());
}

TEST_F(ChatBoxWalk, FadingStopsAtTheFirstLineOlderThanThirtySeconds) {
  // The times are out of order on purpose of the check. At 60000 the newest line is 2000 ms old
  // and "old" is 59000, where the walk stops; the line before it is just 5000 ms old and is hidden
  // all the same.
  const std::vector<ChatLine> log = {chat("", "recent but before", "", 0, 0, 55000), chat("", "old", "", 0, 0, 1000),
                                     chat("", "newest", "", 0, 0, 58000)};
  ChatBoxState state{log, "Tester", nullptr, std::nullopt, 60000};
  EXPECT_THAT(texts(chat_display_lines(ui, metrics, state)), ElementsAre("newest"));
  // The other two lines now lie in the future, and their negative age counts as recent.
  state.now_ms = 31000;  // exactly 30 s after the old line: still shown
  EXPECT_THAT(texts(chat_display_lines(ui, metrics, state)), ElementsAre("newest", "old", "recent but before"));

  // The open input shows them again, and so does a scroll.
  state.now_ms = 60000;
  const TextEdit input;
  state.input = &input;
  EXPECT_EQ(chat_display_lines(ui, metrics, state).lines.size(), 3u);
  state.input = nullptr;
  // Set but zero: nothing is scrolled away, yet the fade is off.
  state.scroll = 0;
  EXPECT_EQ(chat_display_lines(ui, metrics, state).lines.size(), 3u);
}

TEST_F(ChatBoxWalk, ScrollingPastTheOldestShowsTheOldestLines) {
  // Each message is short enough for one row, so rows and messages can be counted alike.
  std::vector<ChatLine> log;
  for (int i = 0; i < 30; ++i) log.push_back(chat("", "line " + std::to_string(i)));
  const size_t n = metrics.lines;
  // With as many lines as messages there would be nothing to scroll, and the numbers below would
  // not hold.
  ASSERT_LT(n, 30u);
  ChatBoxState state{log, "Tester", nullptr, 7u, 0};
  ChatDisplay display = chat_display_lines(ui, metrics, state);
  EXPECT_EQ(display.hidden_below, 7u);
  EXPECT_EQ(texts(display).front(), "line 22");
  state.scroll = 500;
  display = chat_display_lines(ui, metrics, state);
  EXPECT_EQ(display.hidden_below, 30 - n);
  EXPECT_EQ(texts(display).front(), "line " + std::to_string(n - 1));
  EXPECT_EQ(texts(display).back(), "line 0");
}

TEST_F(ChatBoxWalk, ALongLineWrapsAndOnlyItsFirstLineHasTheBadge) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word ";
  const std::vector<ChatLine> log = {chat("Bob", words, "", 0, 0, 0, 12)};
  // The whole message has to fit the box's rows, or the top row would not be its first and the
  // badge would be cut off.
  const ChatDisplay display = chat_display_lines(ui, metrics, {log, "Tester", nullptr, 0u, 0});
  ASSERT_GE(display.lines.size(), 2u);
  EXPECT_TRUE(display.lines.back().badge) << "the message's first line is the top one";
  EXPECT_EQ(display.lines.back().stars, 12);
  EXPECT_EQ(display.lines.back().runs.front().text, "<Bob> ");
  for (size_t k = 0; k + 1 < display.lines.size(); ++k) EXPECT_FALSE(display.lines[k].badge);
}

TEST_F(ChatBoxWalk, OnlyOtherPlayersNamesBecomeRegions) {
  // One line for each reason to leave a name out: the player's own, the "#" and "@" senders, and
  // one shown without a name. The sent whisper does count, but under its recipient, Zed.
  const std::vector<ChatLine> log = {chat("Tester", "mine"),        chat("#Goblin Warlord", "roar"),
                                     chat("@Admin", "news"),        chat("*Error*", "bad"),
                                     chat("Tester", "psst", "Zed"), chat("Bob", "hello there")};
  const std::vector<ChatNameRegion> regions = draw_chat_panel(ui, layout, {log, "Tester", nullptr, std::nullopt, 0});
  ASSERT_EQ(regions.size(), 2u);
  // Bottom line first: Bob's line is the newest, its name at the left of the box.
  EXPECT_EQ(regions[0].name, "Bob");
  EXPECT_EQ(regions[1].name, "Zed");
  // Bob's line has no stars, so no badge room is added to the left margin.
  EXPECT_FLOAT_EQ(regions[0].x, 18 * layout.ui);
  EXPECT_FLOAT_EQ(regions[0].h, metrics.line_h);
  // The input is closed, so the rows end 10 scaled pixels above the window's bottom; another 5 of
  // padding and one line height lead to the top of row 0.
  EXPECT_FLOAT_EQ(regions[0].y, layout.height - 10 * layout.ui - 5 * layout.ui - metrics.line_h);
  EXPECT_GT(regions[1].x, regions[0].x) << "after the \"To: \"";
  EXPECT_FLOAT_EQ(regions[1].y, regions[0].y - metrics.line_h);
}


// The frame lists as bytes: sprite records, triangle corners and batches.
std::string frame_lists(const render::Renderer& r) {
  std::string out(reinterpret_cast<const char*>(r.instances.data()), r.instances.size() * sizeof(render::Instance));
  out.append(reinterpret_cast<const char*>(r.vertices.data()), r.vertices.size() * sizeof(render::Vertex));
  for (const render::Batch& b : r.batches) {
    // The separators keep neighbouring numbers apart: without them 1 and 23 would read the same as
    // 12 and 3.
    out += std::to_string(b.start) + ' ' + std::to_string(b.end) + ' ' + std::to_string(b.group) + ' ' +
           std::to_string(static_cast<int>(b.kind)) + ';';
  }
  return out;
}

// After each change the panel is drawn twice, once with whatever the caches kept and once with
// them emptied, and both must agree byte for byte. The changes add up, each starting from the
// state the last one left.
TEST_F(ChatBoxWalk, KeptLinesAreNeverStaleAfterANewLineAResizeTheFadeCutoffAScrollOrAnEdit) {
  std::vector<ChatLine> log;
  // Mixes notices with named lines, and star counts from -1 to 2, so that rows with and without a
  // badge are both kept.
  for (int i = 0; i < 12; ++i) log.push_back(chat(i % 3 ? "Bob" : "", "line " + std::to_string(i), "", 0, 0, 1000, i % 4 - 1));
  TextEdit input;
  input.text = "typing";
  ChatBoxState state{log, "Tester", nullptr, std::nullopt, 2000};
  const auto draw = [&] {
    null_ui.renderer->begin_frame();
    std::string names;
    // The names are added because the frame lists don't hold them. The change of own name shows up
    // here alone: Bob's lines look the same but stop being pressable.
    for (const ChatNameRegion& region : draw_chat_panel(ui, layout, state)) names += region.name + ";";
    return frame_lists(*null_ui.renderer) + names;
  };
  // A new line must also renew `state.log`, since growing the vector may move its lines and leave
  // the span pointing at the old place. The edit in place moves nothing. At 31500 the first lines
  // are 30500 ms old and fade, while the added one is 29500 and stays.
  const struct {
    const char* change;
    std::function<void()> apply;
  } changes[] = {
      {"nothing", [] {}},
      {"a new line", [&] { log.push_back(chat("Zed", "a new line", "", 0, 0, 2000, 3)); state.log = log; }},
      {"a resize", [&] { layout = FrameLayout{1920, 1080, 1080.0f / 700, 1611}; }},
      {"the fade cutoff", [&] { state.now_ms = 31500; }},  // hides all but the new line
      {"a scroll", [&] { state.scroll = 2u; }},
      {"the input opening", [&] { state.scroll.reset(), state.input = &input; }},
      {"a line edited in place", [&] { log.back().text = "a new LINE"; }},
      {"another own name", [&] { state.own_name = "Bob"; }},
  };
  std::string before = draw();
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    c.apply();
    const std::string kept = draw();
    null_ui.glyphs.drawn = {};  // drawn afresh, with the same glyphs
    null_ui.glyphs.measures = {};
    null_ui.glyphs.wraps = {};
    null_ui.glyphs.drawn_shadowed = {};
    null_ui.glyphs.panels = {};
    EXPECT_EQ(kept, draw());
    EXPECT_EQ(kept.empty(), false);
    // Each real change must alter the frame; otherwise the kept and the fresh drawing would agree
    // without having tested anything.
    if (std::string_view(c.change) != "nothing") {
      EXPECT_NE(kept, before);
    }
    before = kept;
  }
}

}  // namespace
}  // namespace qlm::app
