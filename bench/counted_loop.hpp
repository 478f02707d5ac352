#pragma once
// Instructions per frame for bench/instructions.sh: run under callgrind with collection off at
// the start, a frame-path benchmark counts only its timed loop, and each loop first zeroes what
// the loops before it (the calibration runs) counted, so at the end callgrind holds the last
// loop's instructions, which the script divides by that loop's iterations. Outside callgrind, or
// built without valgrind's headers, these calls do nothing.

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QLM_BENCH_CALLGRIND 1
#endif

namespace qlm::bench {

class CountedLoop {
 public:
  CountedLoop() {
#ifdef QLM_BENCH_CALLGRIND
    CALLGRIND_ZERO_STATS;
#endif
    resume();
  }
  ~CountedLoop() { pause(); }
  CountedLoop(const CountedLoop&) = delete;
  CountedLoop& operator=(const CountedLoop&) = delete;

  // Around work the benchmark itself leaves out of its time (state.PauseTiming).
  void pause() { toggle(false); }
  void resume() { toggle(true); }

 private:
  void toggle([[maybe_unused]] bool on) {
#ifdef QLM_BENCH_CALLGRIND
    if (on != counting_) CALLGRIND_TOGGLE_COLLECT;
#endif
    counting_ = on;
  }
  bool counting_ = false;
};

}  // namespace qlm::bench
