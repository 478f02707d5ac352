/*
 * Feeds literal XML replies to the fame, death, guild and potion readers and checks what comes out
 * field by field. Most tests go through the public parse functions, which take the reply text and
 * give a result or an error; one calls the row readers underneath, which walk the children of an
 * already parsed root. The inputs mix good values with missing, malformed and oversized ones,
 * because the readers answer bad content with defaults and keep errors for an Error root or broken
 * XML.
 */
#include "net/fame_replies.hpp"

#include <gtest/gtest.h>

#include "net/reply_rows.hpp"

using namespace qlm::net;

// Only direct children of the root count as statistics: the Shots inside Char is not listed, and
// Odd, Empty and Nested drop out because they have no leading integer text. CreatedOn holds an
// integer, yet it is expected to stay out as well.
TEST(FameReplies, CharFameReadsAnyRootAndEveryIntegerStatistic) {
  EXPECT_EQ(parse_char_fame("<Error> gone </Error>").error().text, "gone");
  // A root that is never closed is one of the few inputs that fail, with the parser's message
  // behind a fixed prefix.
  EXPECT_EQ(parse_char_fame("<Fame>").error().text.rfind("XML error: ", 0), 0u);
  const auto reply = parse_char_fame(
      "<Anything><BaseFame>100</BaseFame><TotalFame>0x96</TotalFame><KilledBy> Ogre </KilledBy>"
      "<Char><ObjectType>782</ObjectType><Level>20</Level><Shots>5</Shots></Char><Char><Level>1</Level></Char>"
      "<Bonus desc=\" Well \" id=\"x\">10</Bonus><Bonus id=\"First\">abc</Bonus><Bonus>7</Bonus>"
      "<Shots>120</Shots><Odd>abc</Odd><Empty/><Nested><a/>1</Nested><CreatedOn>1700</CreatedOn>"
      "<n:MonsterKills xmlns:n=\"urn:a\"> 0x10 </n:MonsterKills><Huge>9223372036854775807</Huge></Anything>");
  ASSERT_TRUE(reply) << reply.error().text;
  EXPECT_EQ(reply->base_fame, 100);
  // Hexadecimal is accepted: 0x96 is 9 * 16 + 6 = 150.
  EXPECT_EQ(reply->total_fame, 150);
  EXPECT_EQ(reply->killed_by, "Ogre");
  EXPECT_EQ(reply->object_type, 782);
  // The first Char wins; the second one, with level 1, must not replace it.
  EXPECT_EQ(reply->level, 20);
  ASSERT_EQ(reply->bonuses.size(), 3u);
  // desc takes precedence over id and keeps its spaces, while the element text of KilledBy above
  // is trimmed.
  EXPECT_EQ(reply->bonuses[0].description, " Well ");
  EXPECT_EQ(reply->bonuses[0].amount, 10);
  EXPECT_EQ(reply->bonuses[1].description, "First");
  EXPECT_EQ(reply->bonuses[1].amount, 0);
  EXPECT_EQ(reply->bonuses[2].description, "");
  EXPECT_EQ(reply->bonuses[2].amount, 7);
  ASSERT_EQ(reply->stats.size(), 3u);
  EXPECT_EQ(reply->stats[0].name, "Shots");
  EXPECT_EQ(reply->stats[0].value, 120);
  // The namespace prefix n: is dropped from the name.
  EXPECT_EQ(reply->stats[1].name, "MonsterKills");
  EXPECT_EQ(reply->stats[1].value, 16);
  EXPECT_EQ(reply->stats[2].value, INT64_MAX);

  const auto bare = parse_char_fame("<Fame/>");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->object_type, 0);
  EXPECT_EQ(bare->level, 0);
  EXPECT_TRUE(bare->stats.empty());
}

TEST(FameReplies, FameListAndRecentDeathsReadOnlyTheirRows) {
  const auto list = parse_fame_list(
      "<FameList><Other/>text<FameListElem accountId=\"3\" charId=\"0x10\"><Name> Ann </Name><ObjectType>70000</ObjectType>"
      "<Tex1>1</Tex1><Tex2>2</Tex2><Texture>3</Texture><Equipment>1,,x</Equipment><TotalFame>50</TotalFame></FameListElem>"
      "<Death/><FameListElem><Equipment/></FameListElem></FameList>");
  ASSERT_TRUE(list) << list.error().text;
  ASSERT_EQ(list->size(), 2u);
  const FameListEntry& e = (*list)[0];
  EXPECT_EQ(e.character.account_id, 3);
  EXPECT_EQ(e.character.char_id, 16);
  EXPECT_EQ(e.character.name, "Ann");
  // Object types are cut to 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(e.character.object_type, 4464);
  EXPECT_EQ(e.character.tex1, 1);
  EXPECT_EQ(e.character.tex2, 2);
  EXPECT_EQ(e.character.texture, 3);
  // An empty or unreadable slot becomes -1, so the later items keep their positions.
  EXPECT_EQ(e.equipment, (std::vector<int32_t>{1, -1, -1}));
  EXPECT_EQ(e.total_fame, 50);
  // An empty Equipment element gives no slots at all, not a single -1.
  EXPECT_TRUE((*list)[1].equipment.empty());
  EXPECT_TRUE(parse_fame_list("<FameList/>")->empty());

  const auto deaths = parse_recent_deaths(
      "<Recent><Death accountId=\"1\" charId=\"2\"><Name>Bo</Name><ObjectType>782</ObjectType><Level>7</Level>"
      "<TotalFame>9</TotalFame><Killer>Rat</Killer><World>Nexus</World><Ago>86400</Ago><Equipment>1</Equipment></Death>"
      "<FameListElem/><Death/></Recent>");
  ASSERT_TRUE(deaths) << deaths.error().text;
  ASSERT_EQ(deaths->size(), 2u);
  const RecentDeath& d = (*deaths)[0];
  EXPECT_EQ(d.character.account_id, 1);
  EXPECT_EQ(d.character.char_id, 2);
  EXPECT_EQ(d.character.name, "Bo");
  EXPECT_EQ(d.character.object_type, 782);
  EXPECT_EQ(d.level, 7);
  EXPECT_EQ(d.total_fame, 9);
  EXPECT_EQ(d.killer, "Rat");
  EXPECT_EQ(d.world, "Nexus");
  EXPECT_EQ(d.ago, 86400);
  // A Death without content still makes a row, filled with defaults.
  EXPECT_EQ((*deaths)[1].ago, 0);
  EXPECT_EQ(parse_recent_deaths("<Error>no</Error>").error().text, "no");
}

// The position is moved past the row just read, so repeated calls walk the siblings, skip foreign
// elements such as x, and give nothing at the end.
TEST(FameReplies, RowReadersWalkFromAPosition) {
  const auto document = parse_reply_document("<G><Member><Name>a</Name></Member><x/><Member><Name>b</Name></Member></G>");
  ASSERT_TRUE(document);
  const pugi::xml_node root = reply_root(**document);
  pugi::xml_node position = root.first_child();
  EXPECT_EQ(read_guild_member(root, position)->name, "a");
  EXPECT_EQ(read_guild_member(root, position)->name, "b");
  EXPECT_FALSE(read_guild_member(root, position));
  position = root.first_child();
  EXPECT_FALSE(read_fame_list_entry(root, position));
}

TEST(FameReplies, GuildMembers) {
  const auto guild = parse_guild_members(
      "<Guild name=\" The Few \"><Member><Name>Ann</Name><Rank>30</Rank><Fame>5</Fame><LastSeen>1700000000000</LastSeen>"
      "</Member><Member/></Guild>");
  ASSERT_TRUE(guild) << guild.error().text;
  EXPECT_EQ(guild->guild_name, " The Few ");
  ASSERT_EQ(guild->members.size(), 2u);
  EXPECT_EQ(guild->members[0].name, "Ann");
  EXPECT_EQ(guild->members[0].rank, 30);
  EXPECT_EQ(guild->members[0].fame, 5);
  EXPECT_EQ(guild->members[0].last_seen, 1700000000000);
  EXPECT_EQ(guild->members[1].rank, 0);
  EXPECT_EQ(parse_guild_members("<Guild/>")->guild_name, "");
  // Unlike an element name, an attribute with a namespace prefix does not pass for the plain one.
  EXPECT_EQ(parse_guild_members("<Guild x:name=\"n\" xmlns:x=\"urn:a\"/>")->guild_name, "");
}

// Values past the ninth are ignored, an unreadable one becomes 0 here instead of -1, and
// 4294967297, which is 2^32 + 1, wraps to 1. An empty text, or one that a comment precedes, counts
// as a single 0.
TEST(FameReplies, IntegerListTakesTheNinthValueAsTheLimit) {
  struct Case {
    const char* reply;
    std::vector<int32_t> values;
    int32_t limit;
  } cases[] = {
      {"<P>1,2,3</P>", {1, 2, 3}, 50},
      {"<P>1,2,3,4,5,6,7,8,99,7</P>", {1, 2, 3, 4, 5, 6, 7, 8}, 99},
      {"<P>1,2,3,4,5,6,7,8</P>", {1, 2, 3, 4, 5, 6, 7, 8}, 50},
      {"<P>1,x,3</P>", {1, 0, 3}, 50},
      {"<P/>", {0}, 50},
      {"<P><!--c-->1,2</P>", {0}, 50},
      {"<P> 4294967297 , 0x10</P>", {1, 16}, 50},
  };
  for (const auto& c : cases) {
    const auto reply = parse_int_list_reply(c.reply);
    ASSERT_TRUE(reply) << c.reply;
    EXPECT_EQ(reply->values, c.values) << c.reply;
    EXPECT_EQ(reply->limit, c.limit) << c.reply;
  }
  EXPECT_EQ(parse_int_list_reply("<Error>empty</Error>").error().text, "empty");
}

// The prefix is case-sensitive, the number may have white space around it (U+3000 too) and one
// sign. 2147483648 is one more than an int32_t holds and gives nothing, while -2147483648 just
// fits.
TEST(FameReplies, FameLinks) {
  struct Case {
    const char* link;
    std::optional<int32_t> id;
  } cases[] = {
      {"fame:123", 123},        {"fame: 42 ", 42},           {"fame:-3", -3},
      {"fame:+8", 8},           {"Fame:1", std::nullopt},    {"fame:", std::nullopt},
      {"fame:0x10", std::nullopt}, {"fame:2147483648", std::nullopt}, {"fame:-2147483648", INT32_MIN},
      {"", std::nullopt},       {"fame", std::nullopt},      {"fame:+-1", std::nullopt},
      {"fame:1 2", std::nullopt}, {"fame:\u3000" "7", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_fame_link(NewsItem{"", "", "", c.link, 0}), c.id) << c.link;
}
