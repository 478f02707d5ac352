// Random replies from a fixed seed: documents built from the names and texts the readers know,
// then mutated byte by byte, all run through every reader.
#include <gtest/gtest.h>

#include <random>

#include "net/reply_readers_check.hpp"

namespace {

// All choices draw from one engine in sequence, so adding or removing a single draw changes every
// later document of the run.
class ReplyGenerator {
 public:
  explicit ReplyGenerator(uint32_t seed) : random_(seed) {}

  std::string document() {
    std::string out = pick({"", "", "<?xml version=\"1.0\"?>", "<!-- c -->", "<!DOCTYPE Chars>", " \n"});
    element(out, 0);
    return out;
  }

  // Applies zero to three edits, so some replies go through unchanged.
  void mutate(std::string& text) {
    const int edits = static_cast<int>(below(4));
    // An erase or a cut at position 0 can empty the text, and below(0) must not be reached, hence
    // the test before each edit.
    for (int i = 0; i < edits && !text.empty(); ++i) {
      const size_t at = below(text.size());
      switch (below(4)) {
        case 0: text[at] = static_cast<char>(below(256)); break;
        case 1: text.erase(at, 1 + below(8)); break;
        case 2: text.insert(at, pick({"<", ">", "&", "\"", "]]>", "<!--", "\xC3", "\xFF"})); break;
        default: text.resize(at); break;
      }
    }
  }

 private:
  // A value from 0 to n - 1. n must be at least 1, because 0 - 1 wraps to the largest size_t.
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  template <size_t N>
  const char* pick(const char* const (&choices)[N]) {
    return choices[below(N)];
  }

  void element(std::string& out, int depth) {
    const std::string name = pick({"Chars", "Char", "Account", "Stats", "ClassStats", "Error", "Success", "Equipment",
                                   "Servers", "Server", "Port", "Usage", "Dead", "News", "Item", "Link", "OwnedSkins",
                                   "Bonus", "Member", "Death", "FameListElem", "Shots", "CreatedOn", "x:Char", "Level"});
    out += "<" + name;
    for (size_t i = below(3); i > 0; --i) {
      out += " " + std::string(pick({"id", "objectType", "name", "desc", "nextCharId", "p:id", "accountId"})) + "=\"" +
             pick({"1", "0x10", "-7", " a ", "", "&lt;", "4294967297"}) + "\"";
    }
    if (below(5) == 0) {
      out += "/>";
      return;
    }
    out += ">";
    // below(1) is 0, so elements at depth 4 get no content and the recursion ends there, five
    // levels at most.
    for (size_t i = below(depth < 4 ? 5 : 1); i > 0; --i) {
      if (below(2) == 0) {
        // The literal before "5" is split because a hex escape would otherwise take the 5 as one
        // more digit.
        out += pick({"12", " 0x1F ", "true", "TRUE", "1,2,,x", "fame:12", "0.75", "  ", "", "&amp;", "&#x41;",
                     "<![CDATA[7]]>", "<!--c-->", "<?pi x?>", "\xE2\x80\x83" "5", "-9223372036854775808", "1e3"});
      } else {
        element(out, depth + 1);
      }
    }
    out += "</" + name + ">";
  }

  std::mt19937 random_;
};

}  // namespace

TEST(ReplyReadersRandom, EveryReaderHoldsItsRulesOnRandomReplies) {
  ReplyGenerator generator(20261215);
  int character_lists = 0, error_replies = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string reply = generator.document();
    // The intact document is checked before mutate changes it in place.
    qlm::net::check_reply_readers(reply);
    // Both counters look at the unmutated text, so they measure the generator itself rather than
    // the effect of the edits.
    character_lists += qlm::net::parse_chars(reply).ok();
    error_replies += qlm::net::parse_error_reply(reply).has_value();
    generator.mutate(reply);
    qlm::net::check_reply_readers(reply);
  }
  // The generator reaches the readers' content, not only their syntax errors.
  EXPECT_GT(character_lists, 50);
  // Without this floor the error rule could go untested while the loop still passed.
  EXPECT_GT(error_replies, 50);
}
