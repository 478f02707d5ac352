// The real audio state over the real mixer, on SDL's disk audio driver (which writes the mixed
// samples to a file in real time), with its sounds fetched from a loopback HTTP server.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/audio.hpp"
#include "audio/sdl_sound_output.hpp"
#include "base/testing/scoped_env.hpp"
#include "net/http_client.hpp"
#include "net/tls_config.hpp"
#include "prefs/settings.hpp"
#include "testpeer/temp_folder.hpp"
#include "testpeer/test_http_server.hpp"

namespace qlm::app {
namespace {

using namespace std::chrono_literals;
using testpeer::TestHttpRequest;
using testpeer::TestHttpResponse;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Serves "/api/<folder>/<name>.mp3" from the given files, and 404 for anything else.
std::unique_ptr<testpeer::TestHttpServer> serve(std::map<std::string, std::filesystem::path> files) {
  auto server = testpeer::TestHttpServer::start([files](const TestHttpRequest& request) {
    const auto file = files.find(request.target);
    if (request.method != "GET" || file == files.end()) return TestHttpResponse{404, {}, "not here"};
    return TestHttpResponse{200, {{"Content-Type", "audio/mpeg"}}, read_file(file->second)};
  });
  EXPECT_TRUE(server) << (server ? "" : server.error().text);
  return std::move(server.value());
}

struct Capture {
  int frequency = 0;
  int channels = 0;
  std::vector<int16_t> samples;

  // Samples louder than a whisper in [from, to) seconds of the capture.
  size_t loud_samples(double from, double to) const {
    const auto index = [&](double s) {
      return std::min(samples.size(), size_t(s * frequency) * size_t(channels));
    };
    size_t count = 0;
    for (size_t i = index(from); i < index(to); ++i) count += std::abs(int(samples[i])) > 200;
    return count;
  }
};

class SdlAudioTest : public testing::Test {
 protected:
  SdlAudioTest() {
    net::http_global_init();
    // The program has its trust store by the first click; building it takes longer than 600 ms
    // under the sanitizers.
    (void)net::tls_client_config();
  }

  // Runs frames every 10 ms until `done` holds or five seconds have passed.
  void run_frames_until(Audio& audio, const std::function<bool()>& done,
                        const GameSoundRequests* game = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - start < 5s) {
      run_audio_frame(audio, settings, false, clicked, game, now_ms());
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(done());
  }
  uint32_t now_ms() const {
    return uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch)
            .count());
  }
  // The output's format, asked of the mixer while it is open.
  void note_format() {
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&capture.frequency, &format, &capture.channels), 1);
    ASSERT_EQ(format, AUDIO_S16SYS);
  }
  double seconds_written() const {
    return double(std::filesystem::file_size(capture_file)) / (capture.frequency * capture.channels * 2);
  }
  void read_capture() {
    const std::string raw = read_file(capture_file);
    capture.samples.resize(raw.size() / 2);
    std::memcpy(capture.samples.data(), raw.data(), capture.samples.size() * 2);
  }

  testpeer::TempFolder folder;
  std::filesystem::path capture_file = folder / "output.raw";
  base::testing::ScopedEnv driver{"SDL_AUDIODRIVER", "disk"};
  base::testing::ScopedEnv capture_to{"SDL_DISKAUDIOFILE", capture_file.string()};
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
  Settings settings;
  bool clicked = false;
  Capture capture;
};

TEST_F(SdlAudioTest, AMenuClickFetchesTheClickOnceAndItIsHeard) {
  auto server =
      serve({{"/api/sfx/button_click.mp3", std::filesystem::path(QLM_SOUNDS_DIR) / "sfx/button_click.mp3"}});
  {
    Audio audio(server->base_url() + "/api", sdl_sound_library(), http_sound_fetch());
    audio.open_output();
    ASSERT_TRUE(audio.output);
    note_format();
    clicked = true;
    run_frames_until(audio, [&] {
      const auto click = audio.sounds.find("sfx/button_click");
      return audio.pending.empty() && click != audio.sounds.end() &&
             std::holds_alternative<SoundLoaded>(click->second);
    });
    std::this_thread::sleep_for(300ms);  // the click lasts 35 ms
  }
  read_capture();
  EXPECT_GT(capture.loud_samples(0, 60), 500u);
  const auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/sfx/button_click.mp3");
}

TEST_F(SdlAudioTest, AMusicTrackLoops) {
  auto server =
      serve({{"/api/music/tone.mp3", std::filesystem::path(QLM_TEST_DIR) / "testdata/short_tone.mp3"}});
  double started = 0;
  {
    Audio audio(server->base_url() + "/api", sdl_sound_library(), http_sound_fetch());
    audio.open_output();
    ASSERT_TRUE(audio.output);
    note_format();
    std::vector<QueuedSound> queue;
    std::optional<std::string> music = "tone";
    const GameSoundRequests game{queue, music};
    run_frames_until(
        audio, [&] { return audio.current_track == "tone"; }, &game);
    started = seconds_written();
    std::this_thread::sleep_for(1500ms);
  }
  read_capture();
  // A quarter-second tone, still sounding in every tenth of a second long after its end.
  for (double at = started + 0.5; at < started + 1.3; at += 0.1)
    EXPECT_GT(capture.loud_samples(at, at + 0.1), 1000u) << "at " << at - started << " s";
}

TEST_F(SdlAudioTest, AFileThatIsNoMp3DoesNotPlay) {
  Audio audio("http://127.0.0.1:9", sdl_sound_library(), http_sound_fetch());
  audio.open_output();
  ASSERT_TRUE(audio.output);
  const auto garbage = std::make_shared<const std::vector<uint8_t>>(4096, uint8_t(0x5a));
  EXPECT_FALSE(audio.output->play_once(garbage, 1.0f));
  EXPECT_FALSE(audio.output->play_looping(garbage, 1.0f));
  EXPECT_FALSE(audio.output->play_once(std::make_shared<const std::vector<uint8_t>>(), 1.0f));
}

}  // namespace
}  // namespace qlm::app
