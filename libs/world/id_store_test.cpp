/*
 * Checks IdStore against std::map, then the promises such a comparison cannot show. The first test
 * drives both containers with one random sequence of calls, comparing answers and sizes as it
 * goes, and walks them side by side at the end. The second looks at references that outlast
 * insertions, copies that own their values, and lookups of a missing id.
 */
#include "world/id_store.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace qlm::world {
namespace {

using Store = IdStore<std::string>;

// The store against an ordered map under the same random calls: the same answers, the same walk.
TEST(IdStore, AnswersAsAnOrderedMapDoes) {
  Store store;
  std::map<uint32_t, std::string> map;
  std::mt19937 random(7);
  // Only 61 ids over 5000 steps, so calls meet ids both present and absent, and erased ids come
  // back.
  std::uniform_int_distribution<uint32_t> id(0, 60), call(0, 6);
  for (int step = 0; step < 5000; ++step) {
    const uint32_t k = id(random);
    const std::string value = "v" + std::to_string(step);
    switch (call(random)) {
      case 0: EXPECT_EQ(store.emplace(k, value).second, map.emplace(k, value).second); break;
      case 1: EXPECT_EQ(store.insert_or_assign(k, value).second, map.insert_or_assign(k, value).second); break;
      // An absent id starts from an empty string in both, so it ends as "x".
      case 2: store[k] += "x", map[k] += "x"; break;
      case 3: EXPECT_EQ(store.erase(k), map.erase(k)); break;
      case 4: {
        const auto found = store.find(k);
        const auto expected = map.find(k);
        // Fatal on a mismatch, since the lines below dereference both iterators.
        ASSERT_EQ(found == store.end(), expected == map.end());
        if (found != store.end()) {
          EXPECT_EQ(found->first, k);
          EXPECT_EQ(found->second, expected->second);
          // Erasing through an iterator gives the next one, as the map's does.
          const auto next = store.erase(found);
          const auto expected_next = map.erase(expected);
          ASSERT_EQ(next == store.end(), expected_next == map.end());
          if (next != store.end()) {
            EXPECT_EQ(next->first, expected_next->first);
          }
        }
        break;
      }
      case 5:
        if (k < 40) {
          EXPECT_EQ(store.try_emplace(k, value).second, map.try_emplace(k, value).second);
        } else {
          EXPECT_EQ(store.try_emplace(k).second, map.try_emplace(k).second);
        }
        break;
      default: EXPECT_EQ(store.contains(k), map.contains(k)); break;
    }
    ASSERT_EQ(store.size(), map.size());
  }
  auto expected = map.begin();
  for (const auto& [k, v] : store) {
    ASSERT_NE(expected, map.end());
    EXPECT_EQ(k, expected->first);
    EXPECT_EQ(v, expected->second);
    ++expected;
  }
  // Fails when the store's walk ends before the map's.
  EXPECT_EQ(expected, map.end());
}

TEST(IdStore, ReferencesStayThroughInsertionsAndCopiesAreDeep) {
  Store store;
  store[50] = "fifty";
  std::string& fifty = store.at(50);
  // Id 50 is met again on the way and must keep its value.
  for (uint32_t k = 0; k < 200; ++k) store.try_emplace(k, "other");  // below and above, growing the lists
  EXPECT_EQ(&store.at(50), &fifty);
  EXPECT_EQ(fifty, "fifty");

  Store copy = store;
  copy.at(50) = "changed";
  EXPECT_EQ(store.at(50), "fifty");
  EXPECT_NE(&copy.at(50), &fifty);
  EXPECT_EQ(copy.size(), store.size());

  EXPECT_THROW((void)store.at(1000), std::out_of_range);
  const Store& read_only = store;
  EXPECT_EQ(read_only.find(1000), read_only.end());
  EXPECT_EQ(read_only.count(50), 1u);
}

}  // namespace
}  // namespace qlm::world
