// Decoding a realistic stream of world packets (Update and Tick frames with object stats) from
// 64 KiB socket reads, against a plain memcpy of the same bytes. Prints the speed ratio.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "proto/frame.hpp"
#include "proto/server_packet.hpp"

namespace qlm::proto {
namespace {

// Encodes a repeatable stream of packets once, then times two ways of going through it in pieces
// of this size: splitting and decoding frames, and copying the bytes. Both benchmarks use the same
// stream and the same piece size, so their byte rates can be divided by each other. The reporter
// picks up those rates by benchmark name as runs are reported and prints the ratio at the end,
// which needs both benchmarks to have run.
constexpr size_t read_size = 64 * 1024;

// Stat types are taken in table order and wrap around: the table has 18 entries, so a count of 24
// uses all of them and then the first six again.
ObjectStatus object_status(std::mt19937& rng, int32_t id, int stat_count, bool named) {
  ObjectStatus status{
      id, static_cast<float>(rng() % 256) + 0.5f, static_cast<float>(rng() % 256) + 0.25f, {}};
  // Health, max health, conditions and the like: small integer stats.
  static constexpr uint8_t int_types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 20, 21, 22, 29, 39, 40, 120};
  for (int i = 0; i < stat_count; ++i) {
    status.stats.push_back({int_types[i % std::size(int_types)], static_cast<int32_t>(rng() % 2000)});
  }
  // String stats vary in length and are decoded differently from the integers, so some objects
  // carry both kinds.
  if (named) {
    status.stats.push_back({31, std::string("Hollowknight") + std::to_string(id % 100)});
    status.stats.push_back({62, std::string("Wardens of Zarn")});
  }
  return status;
}

// About 2 MB: ticks moving 60 objects each, and updates bringing tiles and new objects.
Bytes recorded_stream() {
  // The fixed seed gives the same bytes on every run, which keeps figures from separate runs
  // comparable.
  std::mt19937 rng(7);
  Bytes stream;
  const auto add = [&](const ServerPacket& p) {
    const Bytes frame = encode_server_packet(p);
    stream.insert(stream.end(), frame.begin(), frame.end());
  };
  for (int round = 0; round < 200; ++round) {
    // Every fourth round starts with an update, so 200 rounds give 50 updates and 200 ticks. In
    // each update 5 of the 25 objects are named (o = 0, 5, 10, 15, 20).
    if (round % 4 == 0) {
      server::Update update;
      for (int t = 0; t < 120; ++t) {
        update.tiles.push_back({static_cast<int16_t>(rng() % 256), static_cast<int16_t>(rng() % 256),
                                static_cast<int32_t>(rng() % 500)});
      }
      for (int o = 0; o < 25; ++o) {
        update.new_objects.push_back(
            {static_cast<int32_t>(0x0300 + o), object_status(rng, round * 100 + o, 24, o % 5 == 0)});
      }
      for (int r = 0; r < 10; ++r) update.removed.push_back(static_cast<int32_t>(rng()));
      add(update);
    }
    server::Tick tick{round, 200, {}};
    // Objects carry 1 to 4 stats in turn, 15 objects of each count, which makes 150 stats per
    // tick.
    for (int o = 0; o < 60; ++o) tick.statuses.push_back(object_status(rng, o, 1 + o % 4, false));
    add(tick);
  }
  return stream;
}

// The stream is built on the first call and shared afterwards. The benchmarks call this before
// their timed loops, so building it is not measured.
const Bytes& stream() {
  static const Bytes bytes = recorded_stream();
  return bytes;
}

void BM_DecodeStream(benchmark::State& state) {
  const Bytes& bytes = stream();
  size_t packets = 0;
  for (auto _ : state) {
    // A new buffer each iteration starts every pass at the first byte of the stream with nothing
    // left over from the last one; its allocations count towards the decoding time.
    ReceiveBuffer buffer;
    for (size_t at = 0; at < bytes.size(); at += read_size) {
      buffer.append(ByteView(bytes).subspan(at, std::min(read_size, bytes.size() - at)));
      // One read can hold many frames and end in the middle of another. The loop takes frames
      // until split_frame yields something else, then goes on to the next read with the same
      // buffer, so a frame cut in two can be completed.
      for (;;) {
        const auto next = split_frame(buffer);
        const Frame* frame = std::get_if<Frame>(&next);
        if (frame == nullptr) break;
        auto packet = decode_server_packet(frame->id, frame->payload);
        benchmark::DoNotOptimize(packet);
        ++packets;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["packets"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeStream)->Unit(benchmark::kMicrosecond);

void BM_MemcpyStream(benchmark::State& state) {
  const Bytes& bytes = stream();
  Bytes copy(bytes.size());
  for (auto _ : state) {
    for (size_t at = 0; at < bytes.size(); at += read_size) {
      std::memcpy(copy.data() + at, bytes.data() + at, std::min(read_size, bytes.size() - at));
    }
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemcpyStream)->Unit(benchmark::kMicrosecond);

// Reports as usual, then the decoding speed as a share of memcpy's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions, compare the medians.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      // This counter comes from SetBytesProcessed, so a benchmark that does not call it is passed
      // over. A later matching run replaces an earlier figure.
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      if (run.benchmark_name().find("Decode") != std::string::npos) decode_ = rate->second;
      if (run.benchmark_name().find("Memcpy") != std::string::npos) memcpy_ = rate->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // A rate stays 0 when a filter leaves its benchmark out; the line is then skipped, which also
    // avoids dividing by zero.
    if (decode_ > 0 && memcpy_ > 0) {
      std::printf("stream %zu bytes; decoding runs at %.3f of memcpy's speed (goal: at least 0.1)\n",
                  stream().size(), decode_ / memcpy_);
    }
  }

 private:
  double decode_ = 0, memcpy_ = 0;
};

}  // namespace
}  // namespace qlm::proto

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qlm::proto::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
