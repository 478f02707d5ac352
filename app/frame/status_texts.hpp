#pragma once
// The texts of the indicators over the world view: the wave panel's time and the frame-rate line.

#include <cstdint>
#include <optional>
#include <string>

namespace qlm::app {

// Minutes and seconds, each with at least two digits: "02:15", "100:00".
std::string wave_time_text(int32_t seconds);

// "60 fps", or "60 fps  ·  42 ms" with the last ping time.
std::string frame_rate_text(float fps, std::optional<int32_t> ping_ms);

}  // namespace qlm::app
