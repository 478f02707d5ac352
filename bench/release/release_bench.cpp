// What the updater spends per cycle: verifying and reading a large manifest, the digests of a
// cycle without changes (cached) and with them (hashed), and decompressing a blob.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "release/digest.hpp"
#include "release/manifest.hpp"
#include "release/test_signing.hpp"
#include "testpeer/temp_folder.hpp"
#include "update/file_hash_cache.hpp"
#include "update/gzip.hpp"

namespace {

// Times the steps of an update cycle on inputs made before the timed loops: a signed manifest held
// in memory, files in a temporary folder, and a compressed text. The two digest benchmarks call
// the same function and differ in where the cache lives: filled beforehand and kept for all
// iterations, or created empty in each one.
std::string manifest_with(int files) {
  std::string entries;
  for (int i = 0; i < files; ++i) {
    entries +=
        fmt::format(R"({}{{"path":"assets/d{}/f{}.png","sha256":"{}","size":{},"gz_size":{}}})", i ? "," : "",
                    i % 20, i, qlm::release::sha256_hex(std::to_string(i)), i * 10, i * 7);
  }
  return fmt::format(
      R"({{"version":"1.4.0","commit":"c","date":"d","platform":"linux","files":[{}],"changelog":[]}})",
      entries);
}

void VerifyRelease(benchmark::State& state) {
  const std::string manifest = manifest_with(static_cast<int>(state.range(0)));
  qlm::release::testing::TestReleaseKey key;
  // The signature covers the exact string that is verified below, so the manifest must not change
  // after this.
  const std::string signature = key.sign_hex(manifest);
  for (auto _ : state) {
    auto release = qlm::release::verify_release(manifest, signature, key.public_key_hex());
    benchmark::DoNotOptimize(release);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * manifest.size()));
}
BENCHMARK(VerifyRelease)->Arg(100)->Arg(2000);

struct Files {
  qlm::testpeer::TempFolder folder;
  std::vector<std::filesystem::path> paths;
  explicit Files(int count, size_t size) {
    for (int i = 0; i < count; ++i) {
      paths.push_back(folder / fmt::format("f{}.bin", i));
      // The stream is a temporary, so each file is closed before the next is written and before
      // any is read. Contents repeat every 26 files.
      std::ofstream(paths.back(), std::ios::binary) << std::string(size, static_cast<char>('a' + i % 26));
    }
  }
};

void DigestsOfAnUnchangedInstall(benchmark::State& state) {
  Files files(static_cast<int>(state.range(0)), 64 << 10);
  qlm::app::FileHashCache cache;
  // This untimed pass fills the cache, so the loop measures lookups for files that have not
  // changed.
  for (const auto& path : files.paths) (void)qlm::app::cached_file_sha256(cache, path);
  for (auto _ : state) {
    for (const auto& path : files.paths) benchmark::DoNotOptimize(qlm::app::cached_file_sha256(cache, path));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.paths.size()));
}
BENCHMARK(DigestsOfAnUnchangedInstall)->Arg(2000);

void DigestsHashedAnew(benchmark::State& state) {
  Files files(64, static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // Declared inside the loop so that no digest survives from the previous iteration; at 1 MiB
    // per file each pass covers 64 MiB.
    qlm::app::FileHashCache cache;
    for (const auto& path : files.paths) benchmark::DoNotOptimize(qlm::app::cached_file_sha256(cache, path));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 64 * state.range(0)));
}
BENCHMARK(DigestsHashedAnew)->Arg(1 << 20);

void Gunzip(benchmark::State& state) {
  std::string content;
  // Whole lines are added until the size is reached, so the text may run slightly over; later code
  // uses content.size() instead of the argument.
  for (int i = 0; content.size() < static_cast<size_t>(state.range(0)); ++i)
    content += fmt::format("line {} of text\n", i);
  const std::string blob = qlm::release::testing::gzip(content);
  for (auto _ : state) benchmark::DoNotOptimize(qlm::app::gunzip(blob, content.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * content.size()));
}
BENCHMARK(Gunzip)->Arg(16 << 20);

}  // namespace

BENCHMARK_MAIN();
