#pragma once
// The frame-path benchmarks print, after the usual table, the figures their goals are set in: the
// CPU time of one run as a multiple of another's, or a CPU time in milliseconds, each with its goal
// (CPU time, so that a loaded machine taking the core away does not count; with repetitions, the
// median of them).

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace qlm::bench {

struct RatioLine {
  std::string numerator;    // a run's name as the table shows it
  std::string denominator;  // empty: the numerator's own time in milliseconds
  std::string text;         // printed before the figure
  std::string against;      // what the figure is a multiple of (ratio lines)
  double goal = 0;          // the most the figure may be
  // Milliseconds lines: with a budget, also the figure's share of it, for example of a 360 Hz frame.
  double budget_ms = 0;
  std::string budget = {};  // what the budget is
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<RatioLine> lines)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), lines_(std::move(lines)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      const double seconds = run.GetAdjustedCPUTime() * unit_seconds(run.time_unit);
      // With repetitions the median stands for the run: it is reported after the repetitions, so
      // it replaces their figure. Without, the single measurement does.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      seconds_[run.run_name.str()] = seconds;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const RatioLine& line : lines_) {
      const auto top = seconds_.find(line.numerator);
      if (top == seconds_.end()) continue;
      if (line.denominator.empty()) {
        const double ms = top->second * 1e3;
        std::ostream& out = GetOutputStream();
        out << line.text << " = " << ms << " ms";
        if (line.budget_ms > 0) out << ", " << 100 * ms / line.budget_ms << "% of " << line.budget;
        out << " (goal: at most " << line.goal << ")\n";
        continue;
      }
      const auto bottom = seconds_.find(line.denominator);
      if (bottom == seconds_.end() || bottom->second <= 0) continue;
      GetOutputStream() << line.text << " = " << top->second / bottom->second << " x " << line.against
                        << " (goal: at most " << line.goal << ")\n";
    }
  }

 private:
  static double unit_seconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      case benchmark::kSecond: return 1;
    }
    return 1;
  }

  std::vector<RatioLine> lines_;
  std::map<std::string, double> seconds_;  // CPU seconds of one iteration, by run name
};

// The main of a benchmark with ratio lines.
inline int run_with_ratios(int argc, char** argv, std::vector<RatioLine> lines) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(lines));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace qlm::bench
