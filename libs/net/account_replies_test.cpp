/*
 * Pins down how account replies are read, using small XML texts and no network. Error and success
 * replies go through tables of cases; character lists are mostly built by chars_of, which wraps a
 * fragment in a Chars root and returns the parsed record. Many fragments hold deliberately odd
 * input, such as duplicates, oversized numbers, misplaced elements and empty values, so the
 * expectations record which element wins and which default applies.
 */
#include "net/account_replies.hpp"

#include <gtest/gtest.h>

using namespace qlm::net;

namespace {

// Folds a status into one string, so that a table can list success and error texts side by side.
std::string error_of(const qlm::base::Status& s) { return s ? "ok" : s.error().text; }

// `root_attributes` must begin with a space, since it is glued straight to the tag name.
CharListReply chars_of(const std::string& inner, const std::string& root_attributes = "") {
  auto reply = parse_chars("<Chars" + root_attributes + ">" + inner + "</Chars>");
  EXPECT_TRUE(reply) << reply.error().text;
  // EXPECT_TRUE does not stop the test, so a failed parse still needs a record to return.
  return reply ? std::move(reply.value()) : CharListReply{};
}

}  // namespace

TEST(AccountReplies, ErrorRuleComesFirst) {
  struct Case {
    const char* reply;
    std::optional<std::string> error;
  } cases[] = {
      {"<Error>  Bad login \n</Error>", "Bad login"},
      {"<Error/>", ""},
      {"<Error><!--c-->x</Error>", ""},
      {"<x:Error xmlns:x=\"urn:a\">ns</x:Error>", "ns"},
      {"<Success/>", std::nullopt},
      {"<Error>", std::nullopt},
      {"", std::nullopt},
      {"<!DOCTYPE Error><Error>x</Error>", std::nullopt},
  };
  // The empty string and nullopt mean different things: an Error element without text is still an
  // error, while a malformed text, or one with a DOCTYPE, is not reported as one. A comment as
  // first child leaves the error text empty even though "x" follows.
  for (const auto& c : cases) EXPECT_EQ(parse_error_reply(c.reply), c.error) << c.reply;
  EXPECT_EQ(error_of(parse_success_reply("<Error> taken </Error>")), "taken");
  // The result is a failure although its text is empty, so callers must test the result and not
  // the text.
  EXPECT_EQ(parse_chars("<Error/>").error().text, "");
}

TEST(AccountReplies, SuccessReply) {
  struct Case {
    const char* reply;
    std::string outcome;  // "ok", an exact error, or "XML" for the reader's syntax error
  } cases[] = {
      {"<Success/>", "ok"},
      {"<Success a=\"1\">text<x/></Success>", "ok"},
      {"<s:Success xmlns:s=\"urn:a\"/>", "ok"},
      {"<Chars/>", "unexpected answer"},
      {"<success/>", "unexpected answer"},
      {"", "XML"},
      {"<Success>", "XML"},
      {"<!DOCTYPE Success><Success/>", "XML"},
  };
  for (const auto& c : cases) {
    const std::string outcome = error_of(parse_success_reply(c.reply));
    if (c.outcome == "XML") {
      // rfind with position 0 can only match at the start, so this tests the prefix and leaves the
      // parser's own wording open.
      EXPECT_EQ(outcome.rfind("XML error: ", 0), 0u) << c.reply << ": " << outcome;
    } else {
      EXPECT_EQ(outcome, c.outcome) << c.reply;
    }
  }
}

TEST(AccountReplies, CharsRootAndDefaults) {
  // The message carries the local name, which is why the prefixed root below is reported as plain
  // Thing.
  EXPECT_EQ(parse_chars("<Success/>").error().text, "expected <Chars>, got <Success>");
  EXPECT_EQ(parse_chars("<a:Thing xmlns:a=\"urn:a\"/>").error().text, "expected <Chars>, got <Thing>");
  EXPECT_EQ(parse_chars("<Chars").error().text.rfind("XML error: ", 0), 0u);

  const CharListReply empty = chars_of("");
  EXPECT_EQ(empty.next_char_id, 0);
  EXPECT_EQ(empty.max_num_chars, 0);
  EXPECT_TRUE(empty.chars.empty());
  EXPECT_EQ(empty.account_id, 0);
  EXPECT_EQ(empty.account_name, "");
  EXPECT_TRUE(empty.class_stats.empty());
  EXPECT_TRUE(empty.owned_skins.empty());
  EXPECT_TRUE(empty.news.empty());
  EXPECT_TRUE(empty.servers.empty());

  auto prefixed = parse_chars(
      "<c:Chars xmlns:c=\"urn:a\" xmlns:p=\"urn:b\" nextCharId=\"4294967297\" maxNumChars=\"-1\">"
      "<c:Char p:id=\"5\"><Level>3</Level></c:Char></c:Chars>");
  ASSERT_TRUE(prefixed) << prefixed.error().text;
  // 4294967297 is 2^32 + 1; only the low 32 bits are kept, which leaves 1.
  EXPECT_EQ(prefixed->next_char_id, 1);
  EXPECT_EQ(prefixed->max_num_chars, -1);
  ASSERT_EQ(prefixed->chars.size(), 1u);
  // Prefixes are ignored on elements but not on attributes: c:Char is found, while p:id does not
  // count as id.
  EXPECT_EQ(prefixed->chars[0].id, 0);
  EXPECT_EQ(prefixed->chars[0].level, 3);
}

TEST(AccountReplies, CharacterEntries) {
  const CharListReply reply = chars_of(
      "<Char id=\"7\"><ObjectType>0x030e</ObjectType><Level/><Level>5</Level><Dead> true </Dead><Exp>12</Exp>"
      "<CurrentFame>99</CurrentFame><Equipment>1, 2,x,,0x10</Equipment><Tex1>0x1000001</Tex1><Tex2>-1</Tex2>"
      "<Texture>70000</Texture></Char>"
      "<Char><Dead>TRUE</Dead><Equipment/></Char>"
      "<Char><Dead>1</Dead><Equipment>   </Equipment></Char>"
      "<Char><Dead>truee</Dead><ObjectType>70000</ObjectType></Char>"
      "<Servers/><Char id=\"9\"/>");
  // Four entries in a row and one after Servers.
  ASSERT_EQ(reply.chars.size(), 5u);
  const CharEntry& c = reply.chars[0];
  EXPECT_EQ(c.id, 7);
  EXPECT_EQ(c.object_type, 0x030e);
  EXPECT_EQ(c.level, 0);  // only the first Level counts, and it is empty
  EXPECT_TRUE(c.dead);
  EXPECT_EQ(c.exp, 12);
  EXPECT_EQ(c.current_fame, 99);
  // One value per comma-separated piece: "x" and the empty piece both become -1, so later items
  // keep their positions, and 0x10 is 16.
  EXPECT_EQ(c.equipment, (std::vector<int32_t>{1, 2, -1, -1, 16}));
  EXPECT_EQ(c.tex1, 0x1000001);
  EXPECT_EQ(c.tex2, -1);
  // The texture keeps its full value, whereas the object type of the fourth entry, also 70000, is
  // cut to 16 bits.
  EXPECT_EQ(c.texture, 70000);
  EXPECT_TRUE(reply.chars[1].dead);
  EXPECT_TRUE(reply.chars[1].equipment.empty());
  // Only the word true counts, in whatever case the first two entries use: "1" and "truee" are
  // both false.
  EXPECT_FALSE(reply.chars[2].dead);
  // Blank text is still a list with one unreadable piece, unlike the empty element before it,
  // which gives no pieces.
  EXPECT_EQ(reply.chars[2].equipment, std::vector<int32_t>{-1});
  EXPECT_FALSE(reply.chars[3].dead);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(reply.chars[3].object_type, 4464);
  EXPECT_EQ(reply.chars[4].id, 9);  // a Char after the servers is still read
}

TEST(AccountReplies, AccountAndClassStatistics) {
  const CharListReply reply = chars_of(
      "<Account><AccountId>42</AccountId><Name><!--x-->Hidden</Name><Credits>4294967297</Credits>"
      "<NextCharSlotPrice>1000</NextCharSlotPrice><NextCharSlotCurrency>1</NextCharSlotCurrency>"
      "<Char id=\"1\"/>"
      "<Stats><Fame>77</Fame><ClassStats objectType=\"0x0300\"><BestLevel>5</BestLevel><BestFame>9</BestFame></ClassStats>"
      "<ClassStats objectType=\"768\"><BestLevel>20</BestLevel></ClassStats><ClassStats><BestFame>3</BestFame></ClassStats>"
      "</Stats><Stats><Fame>1</Fame></Stats></Account>"
      "<Account><AccountId>1</AccountId></Account>");
  // The first Account wins; the second one's id of 1 is ignored.
  EXPECT_EQ(reply.account_id, 42);
  EXPECT_EQ(reply.account_name, "");  // a Name that begins with a comment has no text
  EXPECT_EQ(reply.credits, 1);
  EXPECT_EQ(reply.next_char_slot_price, 1000);
  EXPECT_EQ(reply.next_char_slot_currency, 1);
  // Likewise only the first Stats is read, so its 77 is not replaced by 1.
  EXPECT_EQ(reply.fame, 77);
  EXPECT_TRUE(reply.chars.empty());  // Char inside Account is not read
  // 0x0300 and 768 are the same class, and the element without an objectType goes under 0, so
  // three elements make two entries.
  ASSERT_EQ(reply.class_stats.size(), 2u);
  EXPECT_EQ(reply.class_stats.at(768).best_level, 20);
  // The later element for class 768 has no BestFame, and the earlier 9 is not carried over.
  EXPECT_EQ(reply.class_stats.at(768).best_fame, 0);
  EXPECT_EQ(reply.class_stats.at(0).best_fame, 3);
}

TEST(AccountReplies, OwnedSkinsNewsAndServers) {
  struct SkinCase {
    const char* element;
    std::vector<uint16_t> skins;
  } skin_cases[] = {
      {"<OwnedSkins>0x10,abc,5,5</OwnedSkins>", {16, 5, 5}},
      {"<OwnedSkins>   </OwnedSkins>", {}},
      {"<OwnedSkins>70000</OwnedSkins><OwnedSkins>1</OwnedSkins>", {4464}},
      {"<Account><OwnedSkins>1</OwnedSkins></Account>", {}},
  };
  // Repeated skins are kept and "abc" is skipped. Only the first OwnedSkins directly below the
  // root is read, so neither the second one nor the one inside Account adds anything.
  for (const auto& c : skin_cases) EXPECT_EQ(chars_of(c.element).owned_skins, c.skins) << c.element;

  const CharListReply reply = chars_of(
      "<Item><Title>stray</Title></Item>"
      "<News><Item><Icon>i</Icon><Title> T </Title><TagLine>tag</TagLine><Link>fame:12</Link><Date>1700000000000</Date>"
      "</Item><Item/></News><News><Item/></News>"
      "<Server><Name>outside</Name></Server>"
      "<Servers><Server><Name>USWest</Name><DNS>uswest.example</DNS><Port>2051</Port><AdminOnly>True</AdminOnly>"
      "<Usage>0.75</Usage><UsageText>busy</UsageText></Server>"
      "<Server><Port>0x802</Port><Usage>3/4</Usage></Server><Server><Port>70000</Port></Server><Server/></Servers>"
      "<Servers><Server/></Servers>");
  // The stray Item below the root and the one in the second News are left out; the empty Item
  // still counts.
  ASSERT_EQ(reply.news.size(), 2u);
  EXPECT_EQ(reply.news[0].icon, "i");
  EXPECT_EQ(reply.news[0].title, "T");
  EXPECT_EQ(reply.news[0].tag_line, "tag");
  EXPECT_EQ(reply.news[0].link, "fame:12");
  // This value does not fit in 32 bits, so it would be cut if the date were read like the other
  // numbers.
  EXPECT_EQ(reply.news[0].date, 1700000000000);
  EXPECT_EQ(reply.news[1].date, 0);
  // Likewise the Server outside Servers and the one in the second Servers are not read.
  ASSERT_EQ(reply.servers.size(), 4u);
  const ServerEntry& s = reply.servers[0];
  EXPECT_EQ(s.name, "USWest");
  EXPECT_EQ(s.dns, "uswest.example");
  EXPECT_EQ(s.port, 2051);
  EXPECT_TRUE(s.admin_only);
  // 0.75 is exact in binary, so comparing for equality is sound.
  EXPECT_EQ(s.usage, 0.75f);
  EXPECT_EQ(s.usage_text, "busy");
  EXPECT_EQ(reply.servers[1].port, 2050);
  // "3/4" is not a number, so the usage falls back to 0.
  EXPECT_EQ(reply.servers[1].usage, 0.0f);
  EXPECT_EQ(reply.servers[2].port, 4464);
  // An empty Server still makes an entry, with the default port.
  EXPECT_EQ(reply.servers[3].port, 2050);
  EXPECT_FALSE(reply.servers[3].admin_only);
}
