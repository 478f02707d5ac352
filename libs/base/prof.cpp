/*
 * Adds the time between successive laps to per-thread buckets found by label. prof_begin_frame
 * moves the lap mark, prof_lap charges the time since the mark and moves it again, and prof_report
 * turns the sums into text and clears them.
 */
#include "base/prof.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace qlm::base {

bool profiling_on = false;

namespace {

using Clock = std::chrono::steady_clock;

struct Profiler {
  std::vector<ProfBucket> buckets;
  Clock::time_point lap_mark = Clock::now();
};

Profiler& profiler() {
  thread_local Profiler p;
  return p;
}

}  // namespace

void prof_begin_frame() {
  if (profiling_on) profiler().lap_mark = Clock::now();
}

void prof_lap(std::string_view label) {
  if (!profiling_on) return;
  Profiler& p = profiler();
  const Clock::time_point now = Clock::now();
  const double dt = std::max(0.0, std::chrono::duration<double>(now - p.lap_mark).count());
  p.lap_mark = now;
  // Labels are compared by content, so equal text at another address reaches the same bucket.
  const auto it =
      std::find_if(p.buckets.begin(), p.buckets.end(), [&](const auto& b) { return b.first == label; });
  if (it != p.buckets.end()) {
    it->second += dt;
  } else {
    p.buckets.emplace_back(label, dt);
  }
}

const std::vector<ProfBucket>& prof_buckets() { return profiler().buckets; }

std::string prof_report(uint32_t frames) {
  std::string out;
  // Zero frames count as one. For 100 frames the factor is 10, so 0.5 s prints as 5.000.
  const double per_frame = 1000.0 / std::max<uint32_t>(frames, 1);
  for (const auto& [label, seconds] : profiler().buckets) {
    if (!out.empty()) out += ", ";
    fmt::format_to(std::back_inserter(out), "{} {:.3f}", label, seconds * per_frame);
  }
  profiler().buckets.clear();
  return out;
}

}  // namespace qlm::base
