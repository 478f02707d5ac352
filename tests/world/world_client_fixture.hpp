/*
 * Starts a world server and an account service for each test, builds the client's command line
 * against them, and turns the results into values that tests can compare. Saved frames go through
 * the decoder into an RGBA image, which the pixel helpers then sample by share, point or box.
 * Received packets are filtered by type. The pixel helpers index the image directly, as four bytes
 * per pixel in rows without padding.
 */
#pragma once
// What the real-program tests in the local world share: the two local peers started for each
// test, the client's usual arguments, and readers of the saved frames and the received packets.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account_service/account_service.hpp"
#include "assets/image.hpp"
#include "support/client_run.hpp"
#include "world_server/world_server.hpp"

namespace qlm::world_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::optional<assets::RgbaImage> read_png(const fs::path& path) {
  const std::string bytes = testing::read_file(path);
  // The span only views `bytes`, which therefore has to outlive the decoding.
  auto image = assets::decode_image(path.filename().string(),
                                    std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!image) return std::nullopt;
  return std::move(*image);
}

// The share of sampled pixels left of `right` that are grass green.
inline double grass_share(const assets::RgbaImage& image, uint32_t right) {
  // Every eighth pixel is sampled in both directions, so a 1280x720 image with `right` at 640
  // gives 80 x 90 = 7200 samples.
  size_t grass = 0, total = 0;
  for (uint32_t y = 0; y < image.height; y += 8) {
    for (uint32_t x = 0; x < std::min(right, image.width); x += 8) {
      const uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
      // Green must be above 80 and lead both other channels by more than 20: (60, 120, 50) counts,
      // (110, 120, 50) does not.
      grass += p[1] > 80 && p[1] > p[0] + 20 && p[1] > p[2] + 20;
      ++total;
    }
  }
  // With `right` at 0 or an empty image nothing is sampled, and the share is 0 instead of a
  // division by zero.
  return total ? double(grass) / double(total) : 0;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};
inline Rgb pixel(const assets::RgbaImage& image, float x, float y) {
  // Coordinates are truncated, not rounded, so 10.9 reads column 10; they must lie inside the
  // image.
  const auto px = static_cast<uint32_t>(x), py = static_cast<uint32_t>(y);
  const uint8_t* p = &image.pixels[(size_t{py} * image.width + px) * 4];
  return {p[0], p[1], p[2]};
}

struct WorldClient : ::testing::Test {
  // Members are destroyed in reverse order, so the account service goes before the world server
  // whose port it was given.
  std::unique_ptr<tools::WorldServer> world;
  std::unique_ptr<account_service::AccountService> accounts;
  testpeer::TempFolder folder;

  void SetUp() override {
    // The world comes first because the account service needs its port. A failed assertion leaves
    // SetUp at once, and the test body does not run.
    auto started = tools::WorldServer::start(120s, testing::read_file(QLM_DEMO_GAME_PRIVATE_KEY_FILE));
    ASSERT_TRUE(started) << started.error().text;
    world = std::move(*started);
    auto service = account_service::AccountService::start(
        {.world_port = world->port(), .lifetime = 120s, .sound_folder = QLM_SOUNDS_DIR});
    ASSERT_TRUE(service) << service.error().text;
    accounts = std::move(*service);
    std::ofstream(folder / "credentials.txt") << "email:tester@zarnhollow.test\npassword:lantern\n";
  }

  // Needs a finished SetUp, since it reads the service's address and names the credentials file
  // written there.
  std::vector<std::string> client_args(const fs::path& shot, const std::string& size) {
    return {"--account",
            accounts->base_url(),
            "--credentials",
            (folder / "credentials.txt").string(),
            "--no-update",
            "--size",
            size,
            "--shot",
            shot.string(),
            "--shot-after",
            "6"};
  }
};

// One test at each window size (width, height) of a table, on fresh peers for each.
struct WorldClientAtSize : WorldClient, ::testing::WithParamInterface<std::pair<int, int>> {
  int w() const { return GetParam().first; }
  int h() const { return GetParam().second; }
  std::string size() const { return std::to_string(w()) + "x" + std::to_string(h()); }
};
inline std::string size_name(const ::testing::TestParamInfo<std::pair<int, int>>& info) {
  // Test names must be unique, so a size may appear only once in a table.
  return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
}

// The in-game interface scale of a window, as the frame computes it.
inline float hud_scale(int w, int h) {
  // The smaller of the height and width scales wins: 1280x720 gives min(1.029, 1.792) = 1.029,
  // while 400x720 gives 0.56 from its width.
  return std::clamp(std::min(float(h) / 700, float(w) * 0.28f / 200), 0.45f, 4.0f);
}

template <class Packet>
std::vector<Packet> received_of(const std::vector<tools::ReceivedPacket>& packets) {
  std::vector<Packet> found;
  for (const tools::ReceivedPacket& received : packets) {
    // Matches are copied in list order, so the result stays valid without `packets`.
    if (const auto* packet = std::get_if<Packet>(&received.packet)) found.push_back(*packet);
  }
  return found;
}

inline uint32_t rgb_at(const assets::RgbaImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
  // Alpha is dropped: bytes 18, 52, 86 become 0x123456.
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

struct Box {
  uint32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
};

template <class Test>
size_t count_pixels(const assets::RgbaImage& image, Box box, Test test) {
  size_t count = 0;
  // Right and bottom are clipped to the image, and a box starting beyond them counts nothing.
  // Box{10, 20, 13, 22} covers 3 x 2 = 6 pixels.
  for (uint32_t y = box.top; y < std::min(box.bottom, image.height); ++y)
    for (uint32_t x = box.left; x < std::min(box.right, image.width); ++x) count += test(rgb_at(image, x, y));
  return count;
}

}  // namespace qlm::world_test
