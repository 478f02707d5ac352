#pragma once
// The frame profiler: laps add the time since the previous lap to a named bucket. It counts only
// when `profiling_on` is set (by --bench, once, before the first frame). Per thread; only the main
// thread laps.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlm::base {

// The process-wide profiler switch. Written once before any other thread exists.
extern bool profiling_on;

using ProfBucket = std::pair<std::string_view, double>;  // label (a fixed text), seconds

// Starts the frame's first lap without counting anything.
void prof_begin_frame();
// Ends the phase named by `label`, which must be a fixed text (it is kept, not copied).
void prof_lap(std::string_view label);

// This thread's buckets, in the order their labels first appeared since the last report.
const std::vector<ProfBucket>& prof_buckets();
// "label ms, label ms, ..." with milliseconds per frame over `frames`; empties the buckets.
std::string prof_report(uint32_t frames);

}  // namespace qlm::base
