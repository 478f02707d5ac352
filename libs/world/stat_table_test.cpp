#include "world/stat_table.hpp"

#include <gtest/gtest.h>

#include <string>

#include "world/stats.hpp"

namespace qlm::world {
namespace {

// The kept copies must answer as a search of the entries would, after every kind of change.
void expect_reads_match_entries(const StatTable& table) {
  for (int t = 0; t < 256; ++t) {
    const auto type = static_cast<uint8_t>(t);
    const StatValue* value = nullptr;
    for (const auto& [entry_type, entry_value] : table) {
      if (entry_type == type) value = &entry_value;
    }
    const int32_t* n = value ? std::get_if<int32_t>(value) : nullptr;
    const std::string* s = value ? std::get_if<std::string>(value) : nullptr;
    EXPECT_EQ(table.number(type), n ? std::optional<int32_t>(*n) : std::nullopt) << "stat " << t;
    EXPECT_EQ(table.text(type), s ? std::optional<std::string_view>(*s) : std::nullopt) << "stat " << t;
  }
}

TEST(StatTable, KeptStatsFollowEveryChange) {
  StatTable table{{stat::kSize, 150}, {stat::kName, std::string("Ada")}, {50, 7}, {stat::kSize, 999}};
  EXPECT_EQ(table.number(stat::kSize), 150);  // the first of repeated types holds
  expect_reads_match_entries(table);

  EXPECT_TRUE(table.set(stat::kConditions, -1));
  EXPECT_FALSE(table.set(stat::kConditions, -1));
  table[stat::kTexture1] = 0x01FF0000;
  table[stat::kName] = std::string("Bo");
  table[200] = std::string("far");
  expect_reads_match_entries(table);
  EXPECT_EQ(table.text(stat::kName), "Bo");

  // A kept type holding text reads as no number, and a name holding a number as no text.
  table[stat::kSize] = std::string("large");
  table[stat::kName] = 12;
  expect_reads_match_entries(table);
  EXPECT_FALSE(table.number(stat::kSize));
  EXPECT_FALSE(table.text(stat::kName));

  EXPECT_FALSE(table.try_emplace(stat::kConditions, 3).second);
  EXPECT_TRUE(table.try_emplace(stat::kOwner, 44).second);
  EXPECT_EQ(table.erase(stat::kTexture1), 1u);
  EXPECT_EQ(table.erase(stat::kTexture1), 0u);
  expect_reads_match_entries(table);

  StatTable copy = table;
  copy.clear();
  expect_reads_match_entries(copy);
  EXPECT_TRUE(copy.empty());
  expect_reads_match_entries(table);  // the copy shares nothing
}

TEST(StatTable, EntriesStayInTypeOrder) {
  StatTable table;
  for (uint8_t type : {200, 3, 31, 0, 120, 31}) table[type] = type;
  uint8_t previous = 0;
  size_t seen = 0;
  for (const auto& [type, value] : table) {
    if (seen++ > 0) EXPECT_LT(previous, type);
    previous = type;
    EXPECT_EQ(std::get<int32_t>(value), type);
  }
  EXPECT_EQ(seen, 5u);
  EXPECT_EQ(table.find(77), table.end());
}

}  // namespace
}  // namespace qlm::world
