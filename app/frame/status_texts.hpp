#pragma once
// The texts of the indicators over the world view: the wave panel's time, the frame-rate line and
// the connection-lost screen's countdown.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qlm::app {

// Minutes and seconds, each with at least two digits: "02:15", "100:00".
std::string wave_time_text(int32_t seconds);

// "60 fps", or "60 fps  ·  42 ms" with the last ping time.
std::string frame_rate_text(float fps, std::optional<int32_t> ping_ms);

// The line of the connection-lost screen that says when the next try comes: the whole seconds
// left until `due` (rounded up), or that the try of `count` is running.
std::string reconnect_line(bool waiting, int32_t due, int32_t now, int32_t count, size_t tries);

}  // namespace qlm::app
