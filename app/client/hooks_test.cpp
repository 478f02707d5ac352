/*
 * Feeds argument lists and raw strings to the hook readers and compares what they parse, bad input
 * and its default included. Lists come from the argv helper, which puts a program name first
 * because the readers take the whole argument list. Readers with many edge cases are checked
 * against tables, the others with single expectations. The tests share no state, so they can run
 * in any order.
 */
#include "client/hooks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qlm::app {
namespace {

// The program name fills index 0, so even argv({}) has one element. The table tests rely on that
// when they index the list for a failure message.
std::vector<std::string> argv(std::initializer_list<const char*> rest) {
  std::vector<std::string> args{"zarnhollow"};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// The result is a view into the list's strings. The temporary list lives until the comparison in
// the same statement is done; a view kept in a variable past that would dangle.
TEST(ArgValueAfter, TakesTheArgumentAfterTheFirstOccurrenceWhateverItIs) {
  EXPECT_EQ(arg_value_after(argv({"--npc", "Bob", "--npc", "Al"}), "--npc"), "Bob");
  EXPECT_EQ(arg_value_after(argv({"--say", "--bench"}), "--say"), "--bench");
  // A name in last place gives none, which differs from an empty value.
  EXPECT_EQ(arg_value_after(argv({"--npc"}), "--npc"), std::nullopt);
  // The first occurrence is last: a later one is never looked at, and there is none here anyway.
  EXPECT_EQ(arg_value_after(argv({"--shot", "a.png", "--npc"}), "--npc"), std::nullopt);
  // Option names are compared with their case.
  EXPECT_EQ(arg_value_after(argv({"--NPC", "Bob"}), "--npc"), std::nullopt);
}

TEST(Bench, IsRecognisedAnywhereEvenAsAnotherOptionsValue) {
  // One list serves both readers: being the value of --say does not hide "--bench" from has_arg,
  // and being a flag does not keep it from being said.
  const auto args = argv({"--say", "--bench"});
  EXPECT_TRUE(has_arg(args, "--bench"));
  EXPECT_EQ(parse_say_option(args), std::vector<std::string>{"--bench"});
  // The whole argument has to match; a longer one that starts with the name does not count.
  EXPECT_FALSE(has_arg(argv({"--benchmark"}), "--bench"));
}

TEST(Numbers, ReadLikeTheStandardReaders) {
  // One text goes through four readers; nullopt in a column means that reader refuses it.
  struct Case {
    const char* text;
    std::optional<double> f64;
    std::optional<int32_t> i32;
    std::optional<uint32_t> u32;
    std::optional<uint8_t> u8;
  };
  const double inf = INFINITY;
  // One leading sign is accepted, spaces and a second sign are not, and the integer readers refuse
  // fractions and exponents. Integers past the range are refused, not wrapped: 2147483648 is one
  // too many for i32 but fits u32, and 4294967296 is one too many for u32. The double reader
  // instead goes to infinity on overflow (0.5e309 is 5e308, above the largest double) and to 0 for
  // 1e-400.
  const Case cases[] = {
      {"7", 7.0, 7, 7u, uint8_t{7}},
      {"+7", 7.0, 7, 7u, uint8_t{7}},
      {"-7", -7.0, -7, std::nullopt, std::nullopt},
      {"300", 300.0, 300, 300u, std::nullopt},
      {"255", 255.0, 255, 255u, uint8_t{255}},
      {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"+-1", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"2147483647", 2147483647.0, 2147483647, 2147483647u, std::nullopt},
      {"2147483648", 2147483648.0, std::nullopt, 2147483648u, std::nullopt},
      {"-2147483648", -2147483648.0, INT32_MIN, std::nullopt, std::nullopt},
      {"-2147483649", -2147483649.0, std::nullopt, std::nullopt, std::nullopt},
      {"4294967295", 4294967295.0, std::nullopt, 4294967295u, std::nullopt},
      {"4294967296", 4294967296.0, std::nullopt, std::nullopt, std::nullopt},
      {"99999999999999999999999", 1e23, std::nullopt, std::nullopt, std::nullopt},
      {"1.5", 1.5, std::nullopt, std::nullopt, std::nullopt},
      {".5", 0.5, std::nullopt, std::nullopt, std::nullopt},
      {"5.", 5.0, std::nullopt, std::nullopt, std::nullopt},
      {"-2.5e3", -2500.0, std::nullopt, std::nullopt, std::nullopt},
      {"1e400", inf, std::nullopt, std::nullopt, std::nullopt},
      {"-1e400", -inf, std::nullopt, std::nullopt, std::nullopt},
      {"1e-400", 0.0, std::nullopt, std::nullopt, std::nullopt},
      {"0.5e309", inf, std::nullopt, std::nullopt, std::nullopt},
      {"inf", inf, std::nullopt, std::nullopt, std::nullopt},
      {"-Infinity", -inf, std::nullopt, std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"nan(1)", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Four checks share the loop body, so the trace names the text that failed.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_decimal_f64(c.text), c.f64);
    EXPECT_EQ(parse_decimal_i32(c.text), c.i32);
    EXPECT_EQ(parse_decimal_u32(c.text), c.u32);
    EXPECT_EQ(parse_decimal_u8(c.text), c.u8);
  }
  // NaN differs from itself, so a table row comparing with == could not pass; the value is tested
  // with isnan after making sure there is one.
  const auto nan = parse_decimal_f64("NaN");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(WalkTo, ReadsTrimmedPointsAndLeavesBadOnesOut) {
  struct Case {
    std::vector<std::string> args;
    std::vector<Point2d> points;
  };
  // Spaces and tabs go both around a point and around its halves. "1,2,3" is dropped whole instead
  // of being read as 1,2, and a missing option or value gives an empty list.
  const Case cases[] = {
      {argv({"--walk-to", "1,2"}), {{1, 2}}},
      {argv({"--walk-to", "1,2;x;3,4"}), {{1, 2}, {3, 4}}},
      {argv({"--walk-to", " 1 , 2 ;\t3,4.5 "}), {{1, 2}, {3, 4.5}}},
      {argv({"--walk-to", "1,2,3"}), {}},
      {argv({"--walk-to"}), {}},
      {argv({}), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_walk_to(c.args), c.points) << c.args.back();
}

TEST(Hold, EveryOccurrenceGivesAStepAndBadOnesAreLeftOut) {
  // Left out are "x:100" (no such key name), "w" and "w:" (no duration), "W:5" (names are lower
  // case) and the last --hold, which has no value. "+7" reads as 7.
  const auto steps =
      parse_hold_steps(argv({"--hold", "w:500", "--hold", "x:100", "--hold", "-:200", "--hold", "w", "--hold",
                             "w:", "--hold", "f:1000", "--hold", "W:5", "--hold", "space:+7", "--hold"}));
  const std::vector<HoldStep> expected{
      {key::KeyW, 500}, {kHoldWaitKey, 200}, {kHoldFireKey, 1000}, {key::Space, 7}};
  EXPECT_EQ(steps, expected);
}

TEST(Hold, KeyNamesMapOntoTheirKeys) {
  // The codes are plain numbers, not key constants, so renumbering the key index fails here too.
  // "f" and "-" give 181 and 182, the keys behind kHoldFireKey and kHoldWaitKey.
  const std::pair<const char*, KeyIndex> names[] = {
      {"0", 5},  {"8", 13}, {"a", 19},  {"d", 22},  {"e", 23},     {"o", 33},  {"q", 35},  {"r", 36},
      {"s", 37}, {"w", 41}, {"hp", 24}, {"mp", 40}, {"space", 62}, {"f", 181}, {"-", 182},
  };
  for (const auto& [name, code] : names) EXPECT_EQ(hold_key_by_name(name), code) << name;
  EXPECT_EQ(hold_key_by_name("9"), std::nullopt);
  EXPECT_EQ(hold_key_by_name("Space"), std::nullopt);
}

// The second "--hold" is used up as a value, which leaves "w:5" with no option in front of it, so
// the list stays empty.
TEST(Hold, AValueThatLooksLikeAnOptionIsStillTheValue) {
  // The value of the first --hold is "--hold", which is no step; the scan goes on after it.
  EXPECT_EQ(parse_hold_steps(argv({"--hold", "--hold", "w:5"})), std::vector<HoldStep>{});
}

TEST(Say, SplitsAtDoubleSemicolonsAndDropsEmptyLines) {
  // A single semicolon is part of the text: the pieces are " hello ", " " and "world;x", and the
  // blank one goes after trimming.
  EXPECT_EQ(parse_say_option(argv({"--say", " hello ;; ;;world;x"})),
            (std::vector<std::string>{"hello", "world;x"}));
  EXPECT_TRUE(parse_say_option(argv({"--say", ";;;; ;;"})).empty());
  EXPECT_TRUE(parse_say_option(argv({"--say"})).empty());
}

// The space in "10, 20" makes the second number unreadable, while --walk-to would accept it.
TEST(Mouse, PartsAreNotTrimmed) {
  EXPECT_EQ(parse_mouse_option(argv({"--mouse", "10,20.5"})), (Point2d{10, 20.5}));
  EXPECT_EQ(parse_mouse_option(argv({"--mouse", "10, 20"})), std::nullopt);
  EXPECT_EQ(parse_mouse_option(argv({"--mouse", "10"})), std::nullopt);
  EXPECT_EQ(parse_mouse_option(argv({"--mouse"})), std::nullopt);
}

TEST(MouseScript, KeepsValidEntriesSortedStablyByTime) {
  using K = MouseScriptEvent::Kind;
  // "click" is no kind, "x" no time, and "1, 2" has a space inside, so three entries drop out. The
  // time -5 is valid and sorts first; the three entries at 100 stay in written order: up, move,
  // down.
  const auto events =
      load_mouse_script(argv({"--mouse-script",
                              "down@200:1,2; up@100:3,4 ;move@100:5,6;click@0:1,1;down@x:1,1;up@-5:7,8;"
                              "move@9:1, 2;down@100:9,9"}));
  const std::vector<MouseScriptEvent> expected{{-5, K::Up, 7, 8},
                                               {100, K::Up, 3, 4},
                                               {100, K::Move, 5, 6},
                                               {100, K::Down, 9, 9},
                                               {200, K::Down, 1, 2}};
  EXPECT_EQ(events, expected);
}

TEST(MouseScript, EntriesAreReadOneAfterAnother) {
  // The first call skips "bad" by itself and returns the move, so none from a call means the end
  // of the script and not a bad entry. The position carries over to the second call.
  const std::string script = "bad;move@1:2,3";
  size_t pos = 0;
  const auto first = parse_mouse_script_entry(script, pos);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->time_ms, 1);
  EXPECT_EQ(parse_mouse_script_entry(script, pos), std::nullopt);
}

// "Auto" is not the exact word and not a number either, so it ends as fixed 0, like a missing
// option or value.
TEST(Aim, AutoIsExactAndAnythingElseIsDegrees) {
  EXPECT_EQ(parse_aim_option(argv({"--aim", "auto"})).mode, AimHook::Mode::Auto);
  EXPECT_EQ(parse_aim_option(argv({"--aim", "Auto"})), (AimHook{AimHook::Mode::Fixed, 0}));
  EXPECT_EQ(parse_aim_option(argv({})), (AimHook{AimHook::Mode::Fixed, 0}));
  EXPECT_EQ(parse_aim_option(argv({"--aim"})), (AimHook{AimHook::Mode::Fixed, 0}));
  const AimHook right = parse_aim_option(argv({"--aim", "90"}));
  EXPECT_EQ(right.mode, AimHook::Mode::Fixed);
  // 90 degrees times pi / 180 is pi / 2; the comparison allows for rounding in the last digits.
  EXPECT_DOUBLE_EQ(right.angle, std::numbers::pi / 2);
}

TEST(Effect, IsAnUnsignedByte) {
  EXPECT_EQ(parse_effect_option(argv({"--effect", "+7"})), uint8_t{7});
  // 300 is refused, not cut down to its low byte, 44.
  EXPECT_EQ(parse_effect_option(argv({"--effect", "300"})), std::nullopt);
  EXPECT_EQ(parse_effect_option(argv({"--effect", "-1"})), std::nullopt);
  EXPECT_EQ(parse_effect_option(argv({"--effect", ""})), std::nullopt);
}

TEST(Shot, ShotAfterIsReadOnlyWithAShot) {
  EXPECT_EQ(parse_shot_option(argv({"--shot", "--bench"})), "--bench");
  // A delay of 0 is a value of its own and does not fall back to 5.
  EXPECT_EQ(parse_shot_after_option(argv({"--shot", "a.png", "--shot-after", "0"})), 0.0f);
  EXPECT_EQ(parse_shot_after_option(argv({"--shot", "a.png", "--shot-after", "soon"})), 5.0f);
  EXPECT_EQ(parse_shot_after_option(argv({"--shot-after", "1"})), 5.0f);
  // --shot is present but last, so it has no value and the delay of 1 is not read.
  EXPECT_EQ(parse_shot_after_option(argv({"--shot-after", "1", "--shot"})), 5.0f);
}

TEST(Size, IsWidthLowerCaseXHeight) {
  using S = std::optional<std::pair<uint32_t, uint32_t>>;
  // Signs and zero sizes are accepted, a capital X is not. A bad first --size gives none even when
  // a good one follows, since later occurrences are not looked at.
  const std::pair<std::vector<std::string>, S> cases[] = {
      {argv({"--size", "800x600"}), S{{800, 600}}},
      {argv({"--size", "+1600x+900"}), S{{1600, 900}}},
      {argv({"--size", "0x0"}), S{{0, 0}}},
      {argv({"--size", "800X600"}), S{}},
      {argv({"--size", "800x"}), S{}},
      {argv({"--size", "1600"}), S{}},
      {argv({"--size", "-5x10"}), S{}},
      {argv({"--size", "4294967296x10"}), S{}},
      {argv({"--size"}), S{}},
      {argv({"--size", "1024x768", "--size", "800x600"}), S{{1024, 768}}},
      {argv({"--size", "big", "--size", "800x600"}), S{}},
  };
  // The index picks the option's value for the message: 2 with three or five arguments, and 2 % 2
  // = 0, the program name, when the value is missing.
  for (const auto& [args, size] : cases) EXPECT_EQ(parse_size_option(args), size) << args.at(2 % args.size());
}

}  // namespace
}  // namespace qlm::app
