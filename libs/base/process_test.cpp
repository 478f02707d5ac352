#include "base/process.hpp"

#include <gtest/gtest.h>

namespace qlm::base {
namespace {

TEST(ExitText, DecimalCodesHexadecimalWithTheTopBitAndSignals) {
  EXPECT_EQ(exit_code_text(0), "exit code: 0");
  EXPECT_EQ(exit_code_text(3), "exit code: 3");
  EXPECT_EQ(exit_code_text(0x7fffffff), "exit code: 2147483647");
  EXPECT_EQ(exit_code_text(0xC0000005), "exit code: 0xc0000005");
  EXPECT_EQ(signal_exit_text(9), "exit code: signal 9");
}

// What the Microsoft C runtime's parser reads back from each quoted form.
TEST(WindowsCommandLine, QuotesOnlyWhatTheParserWouldSplitOrUnescape) {
  const std::pair<std::string, std::string> cases[] = {
      {"--resume", "--resume"},
      {"", R"("")"},
      {"two words", R"("two words")"},
      {"tab\there", "\"tab\there\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"(C:\dir\)"},           // no quoting needed: backslashes stay as they are
      {R"(C:\my dir\)", R"("C:\my dir\\")"},  // before the closing quote they double
      {R"(a\"b)", R"("a\\\"b")"},             // before a quotation mark: 2n+1
      {R"(a\\b c)", R"("a\\b c")"},           // elsewhere unchanged
      {"https://h/x?a=1&b=2", "https://h/x?a=1&b=2"},
  };
  for (const auto& [arg, quoted] : cases) {
    EXPECT_EQ(windows_command_line(R"(C:\Games\Zarnhollow\zarnhollow.exe)", {arg}),
              std::string(R"("C:\Games\Zarnhollow\zarnhollow.exe" )") + quoted)
        << arg;
  }
  EXPECT_EQ(windows_command_line("p.exe", {"--resume", "--account", "x y"}),
            R"("p.exe" --resume --account "x y")");
}

}  // namespace
}  // namespace qlm::base
