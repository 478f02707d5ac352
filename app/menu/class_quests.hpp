#pragma once
// The class-quest stars: a class earns one star at each of the fame marks 20, 150, 400, 800 and
// 2000, and an account's star rank (the sum over its classes) takes a colour by how many classes
// there are to play.

#include <array>
#include <cstdint>
#include <optional>

namespace qlm::app {

// The colours of the star ranks from the lowest, as the rank tooltip lists them too.
inline constexpr std::array<uint32_t, 5> kStarRankColours{0x8A98DE, 0x314DDB, 0xC1272D, 0xF7931E, 0xFFFF00};

// 0..5 stars for a class's best fame; negative fame earns none.
uint32_t class_stars(int32_t best_fame);
// The next fame mark above `fame`; none from 2000 on.
std::optional<int32_t> next_fame_goal(int32_t fame);
// The colour (0xRRGGBB) of a star rank when `playable` classes can be played.
uint32_t star_rank_colour(int64_t rank, uint64_t playable);

}  // namespace qlm::app
