// The manifest reader against nlohmann-json on the same bytes: a large generated manifest, read
// by ours into the Manifest records, and by nlohmann-json into its document tree (and, for the
// like-for-like figure, on into the same records).
//
// Run: build/bench/bench/json/json_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "assets/manifest.hpp"

namespace {

using qlm::assets::Manifest;

// About 2.5 MB: many image sets, animated characters and emotes, with unknown keys to skip.
const std::string& large_manifest() {
  // Built once on the first call, which each benchmark makes before its loop, so generating the
  // text is not timed and all the readers get the same bytes.
  static const std::string text = [] {
    std::string s = "{\n  \"image_sets\": [\n";
    for (int i = 0; i < 12000; ++i) {
      // Sheet names repeat every 97 sets, so set 97 names sheet0 again. The nested "comment"
      // object holds a string, numbers, a boolean and a null, so skipping it means walking through
      // a whole value.
      s += "    {\"name\": \"set" + std::to_string(i) + "\", \"file\": \"sheets/sheet" + std::to_string(i % 97) +
           ".png\", \"w\": 8, \"h\": 8, \"comment\": {\"by\": \"generator\", \"tags\": [1, 2.5, true, null]}}" +
           (i + 1 < 12000 ? ",\n" : "\n");
    }
    s += "  ],\n  \"animated_chars\": [\n";
    for (int i = 0; i < 4000; ++i) {
      // Odd entries have a null mask and every third one faces down: entry 3 gets chars3.png, no
      // mask and "down", entry 4 gets chars4.png, a mask and "right".
      s += "    {\"name\": \"char" + std::to_string(i) + "\", \"file\": \"sheets/chars" + std::to_string(i % 13) +
           ".png\", \"mask\": " + (i % 2 ? "null" : "\"sheets/mask.png\"") +
           ", \"w\": 8, \"h\": 8, \"sheet_w\": 56, \"sheet_h\": 24, \"dir\": \"" + (i % 3 ? "right" : "down") + "\"}" +
           (i + 1 < 4000 ? ",\n" : "\n");
    }
    s += "  ],\n  \"models\": [{\"name\": \"rock\", \"file\": \"models/rock.obj\"}],\n"
         "  \"particles\": \"xml/particles.xml\",\n"
         "  \"ground_xml\": [\"xml/ground.xml\"], \"object_xml\": [\"xml/objects.xml\", \"xml/items.xml\"],\n"
         "  \"region_xml\": [], \"fonts\": {\"regular\": \"fonts/a.ttf\", \"bold\": \"fonts/b.ttf\"},\n"
         "  \"screens\": {\"title\": \"screens/title.png\"},\n  \"emotes\": [\n";
    for (int i = 0; i < 6000; ++i) {
      // The second frame wraps round at 64, so emote 63 shows frames 63 and 0.
      s += "    {\"code\": \":e" + std::to_string(i) + ":\", \"frames\": [[\"emotes\", " + std::to_string(i % 64) +
           "], [\"emotes\", " + std::to_string((i + 1) % 64) + "]], \"scale\": 1.25}" + (i + 1 < 6000 ? ",\n" : "\n");
    }
    return s + "  ]\n}\n";
  }();
  return text;
}

// The span borrows the string's memory, so the string must outlive it; the static manifest text
// does.
std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// nlohmann-json's document tree converted into the same records, for the like-for-like figure.
Manifest from_document(const nlohmann::json& j) {
  Manifest m;
  for (const auto& e : j.at("image_sets")) {
    qlm::assets::ImageSetDef d;
    d.name = e.at("name").get<std::string>();
    // A missing key and an explicit null both leave the field unset. Asking a null for a string
    // would throw, so the null test has to come first.
    if (auto f = e.find("file"); f != e.end() && !f->is_null()) d.file = f->get<std::string>();
    d.w = e.at("w").get<uint32_t>();
    d.h = e.at("h").get<uint32_t>();
    m.image_sets.push_back(std::move(d));
  }
  for (const auto& e : j.at("animated_chars")) {
    qlm::assets::AnimatedCharDef d;
    d.name = e.at("name").get<std::string>();
    d.file = e.at("file").get<std::string>();
    if (auto f = e.find("mask"); f != e.end() && !f->is_null()) d.mask = f->get<std::string>();
    d.w = e.at("w").get<uint32_t>();
    d.h = e.at("h").get<uint32_t>();
    d.sheet_w = e.at("sheet_w").get<uint32_t>();
    d.sheet_h = e.at("sheet_h").get<uint32_t>();
    // Anything other than "down" counts as right.
    d.dir = e.at("dir").get<std::string>() == "down" ? qlm::assets::Dir::down : qlm::assets::Dir::right;
    m.animated_chars.push_back(std::move(d));
  }
  for (const auto& e : j.at("models")) m.models.push_back({e.at("name").get<std::string>(), e.at("file").get<std::string>()});
  m.particles = j.at("particles").get<std::string>();
  m.ground_xml = j.at("ground_xml").get<std::vector<std::string>>();
  m.object_xml = j.at("object_xml").get<std::vector<std::string>>();
  m.region_xml = j.at("region_xml").get<std::vector<std::string>>();
  // Filled by position: the regular font first, then the bold one.
  m.fonts = {j.at("fonts").at("regular").get<std::string>(), j.at("fonts").at("bold").get<std::string>()};
  if (auto s = j.find("screens"); s != j.end()) m.screens.title = s->at("title").get<std::string>();
  for (const auto& e : j.at("emotes")) {
    qlm::assets::EmoteDef d;
    d.code = e.at("code").get<std::string>();
    // Each frame is a two-element array, the sheet name and then the index, as in ["emotes", 63].
    for (const auto& f : e.at("frames")) d.frames.emplace_back(f.at(0).get<std::string>(), f.at(1).get<uint32_t>());
    // The fallback applies only when the key is absent; the generated emotes all carry 1.25.
    d.scale = e.value("scale", 1.0f);
    m.emotes.push_back(std::move(d));
  }
  return m;
}

// The parsed manifest is destroyed inside the loop body, so the time covers freeing the records as
// well as building them.
void BM_OurManifestReader(benchmark::State& state) {
  const std::string& text = large_manifest();
  for (auto _ : state) {
    auto manifest = qlm::assets::parse_manifest(bytes_of(text));
    if (!manifest.ok()) state.SkipWithError(manifest.error().fmt().c_str());
    benchmark::DoNotOptimize(manifest);
  }
  // All three benchmarks count the same text size per iteration, so their byte rates compare
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OurManifestReader)->Unit(benchmark::kMillisecond);

// Stops at the generic tree and fills no records, so it does less than our reader's full job.
void BM_NlohmannDocument(benchmark::State& state) {
  const std::string& text = large_manifest();
  for (auto _ : state) {
    auto document = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannDocument)->Unit(benchmark::kMillisecond);

void BM_NlohmannIntoRecords(benchmark::State& state) {
  const std::string& text = large_manifest();
  for (auto _ : state) {
    // The tree is a temporary that is freed at the end of this statement, so its building, its
    // conversion and its release are all timed.
    Manifest manifest = from_document(nlohmann::json::parse(text));
    benchmark::DoNotOptimize(manifest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannIntoRecords)->Unit(benchmark::kMillisecond);

// The console report, followed by the time of each nlohmann-json run relative to ours.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour codes are written only when standard output is a terminal, which keeps piped or saved
  // output plain. Counters are put in columns either way.
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  // The library may call this many times, so the times are gathered here and compared only in
  // Finalize.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the median, reported after them, stands for the run.
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
        continue;
      // The run name leaves out the aggregate's suffix, so the median lands on the same key and
      // replaces the single repetitions' time. The time is per iteration in the benchmark's own
      // unit; the ratios hold because all three are registered in milliseconds.
      times_[run.run_name.str()] = run.GetAdjustedCPUTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // This must match the registered function's name exactly. When a filter leaves our reader out,
    // or it failed, there is nothing to divide by and no ratio is printed.
    const auto ours = times_.find("BM_OurManifestReader");
    if (ours == times_.end()) return;
    for (const auto& [name, time] : times_) {
      // With 30 ms for a run and 10 ms for ours this prints 3.00.
      if (name != ours->first) std::printf("%s / ours: %.2f (above 1: ours is faster)\n", name.c_str(), time / ours->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize takes out the flags it knows, so whatever is left is a mistyped or foreign argument
  // and ends the program with code 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
