// Fixed-seed random inputs through the shell's readers of outside input.
#include "shell/shell_checks.hpp"

#include <gtest/gtest.h>

#include <random>

namespace qlm::app {
namespace {

// Letters, digits and a hyphen only, so the text goes into the JSON line without escaping.
constexpr const char* kSecret = "Tr0ub4dor-secret";

// A complete record with nested game, window and chat parts, so that a few edits can break it at
// any depth; wholly random text would seldom get past the first brace.
std::string valid_line() {
  return std::string(R"({"from_version":"1.2.7","email":"someone@example.com","password":")") + kSecret +
         R"(","game":{"host":"127.0.0.1","port":2050,"game_id":-2,"key_time":-1,"key":[1,2,3],"char_id":4,)"
         R"("name":"Realm"},"window":{"x":1,"y":2,"width":3,"height":4,"maximized":true,"fullscreen":false},)"
         R"("chat":[{"name":"a","recipient":"","text":"b","name_color":1,"text_color":2,"stars":3,"age":4}]})";
}

TEST(ShellRandom, MutatedResumeLinesReadTheSameWhateverThePassword) {
  // The standard fixes this generator's sequence, and the plain modulo below, unlike the library's
  // distributions, does not vary between libraries: with the same seed a failure comes back at the
  // same round.
  std::mt19937 random(20261215);
  const std::string base = valid_line();
  // JSON punctuation, digits and the letters of its literals, with a backslash, a control byte and
  // 0xff, a byte that no UTF-8 text contains.
  const std::string alphabet = "{}[]\":,0123456789-truefalsn \\\x01\xff";
  for (int round = 0; round < 3000; ++round) {
    std::string line = base;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      // Taken from the present length, since an earlier edit may have changed it; at most four
      // erasures cannot empty the line, so the modulo never divides by zero.
      const size_t at = random() % line.size();
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: line[at] = c; break;
        case 1: line.insert(line.begin() + static_cast<ptrdiff_t>(at), c); break;
        default: line.erase(at, 1); break;
      }
    }
    const auto broken = check_resume_line(line);
    ASSERT_FALSE(broken) << *broken << "\n" << line;
  }
}

TEST(ShellRandom, RandomCommandLinesKeepTheHookRules) {
  std::mt19937 random(7);
  // Options and values, good and malformed, are drawn independently, so an option may come twice,
  // last with no value, or before another option.
  const std::vector<std::string> words = {"--hold",  "--say",  "--mouse-script", "--walk-to", "--mouse", "--aim",
                                          "--size",  "--shot", "--shot-after",   "--effect",  "--bench", "w:5",
                                          "f:-3",    ";;",     " a ;; b ",       "down@5:1,2", "up@-1:3,4;move@0:0,0",
                                          "1,2;3,4", "800x600", "nan",           "1e999",     "",        "x:"};
  for (int round = 0; round < 2000; ++round) {
    // The program's name comes first, as on a real command line, so the list is not empty even
    // when no word is drawn.
    std::vector<std::string> args{"zarnhollow"};
    const size_t count = random() % 8;
    for (size_t i = 0; i < count; ++i) args.push_back(words[random() % words.size()]);
    const auto broken = check_test_hooks(args);
    ASSERT_FALSE(broken) << *broken;
  }
}

}  // namespace
}  // namespace qlm::app
