#include "view/object_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qlm::app {
namespace {

struct Held {
  uint32_t id = 0;  // 0 for an entry made fresh
};

// Each frame asks for the objects of its order; what an object's entry held stays with it, however
// the orders change, and the entries of objects left unasked go only past the spare bound.
TEST(ObjectTable, EntriesStayWithTheirObjectsWhateverOrderTheyAreAskedIn) {
  ObjectTable<Held> table;
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < 2000; ++i) ids.push_back(7919 * i + 13);
  std::vector<uint32_t> reversed(ids.rbegin(), ids.rend());
  std::vector<uint32_t> swapped = ids;  // neighbours swapped: few jumps
  for (size_t i = 0; i + 1 < swapped.size(); i += 50) std::swap(swapped[i], swapped[i + 1]);
  std::vector<uint32_t> half(ids.begin(), ids.begin() + 1000);
  const auto frame = [&](const std::vector<uint32_t>& order, size_t spare) {
    table.open_frame();
    size_t fresh = 0;
    for (uint32_t id : order) {
      Held& held = table.entry(id);
      if (held.id == 0) {
        ++fresh;
        held.id = id;
      }
      EXPECT_EQ(held.id, id);
    }
    table.close_frame(spare);
    return fresh;
  };
  EXPECT_EQ(frame(ids, 4096), ids.size());
  for (const auto* order : {&reversed, &reversed, &swapped, &ids, &half, &reversed}) {
    EXPECT_EQ(frame(*order, 4096), 0u);
  }
  EXPECT_EQ(table.size(), ids.size());
  // Past the bound, the objects left out lose their entries.
  EXPECT_EQ(frame(half, 100), 0u);
  EXPECT_EQ(table.size(), half.size());
  EXPECT_EQ(frame(reversed, 100), ids.size() - half.size());
}

}  // namespace
}  // namespace qlm::app
