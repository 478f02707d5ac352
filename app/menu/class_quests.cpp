/*
 * Turns fame into stars, the next goal and a rank colour, all without state.
 */
#include "menu/class_quests.hpp"

#include <algorithm>
#include <array>

namespace qlm::app {
namespace {

// Must stay ascending: next_fame_goal returns the first mark above the fame.
constexpr std::array<int32_t, 5> kFameMarks{20, 150, 400, 800, 2000};

}  // namespace

uint32_t class_stars(int32_t best_fame) {
  uint32_t stars = 0;
  for (const int32_t mark : kFameMarks)
    if (best_fame >= mark) ++stars;
  return stars;
}

std::optional<int32_t> next_fame_goal(int32_t fame) {
  for (const int32_t mark : kFameMarks)
    if (fame < mark) return mark;
  return std::nullopt;
}

uint32_t star_rank_colour(int64_t rank, uint64_t playable) {
  if (rank > 99) return 0x00FF50;
  // Rank 30 with 14 classes gives step 2, the third colour. No classes count as one, which avoids
  // dividing by zero.
  const int64_t step = rank / static_cast<int64_t>(std::max<uint64_t>(playable, 1));
  return kStarRankColours[static_cast<size_t>(std::clamp<int64_t>(step, 0, 4))];
}

}  // namespace qlm::app
