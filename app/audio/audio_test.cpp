/*
 * Drives the audio state frame by frame with a hand-set clock, a fake mixer and reply slots that
 * the tests fill themselves, so no device, network or waiting is involved. A request made through
 * play_sfx, the queue or the music field creates a slot under its full address; arrive fills that
 * slot, and the next frame settles it and plays it into FakeMixer. The tests then read the mixer's
 * records, the fetched addresses and the captured log. The fixture owns all of these, and the
 * fakes refer back to it, so an Audio has to be destroyed before the fixture's members.
 */
#include "audio/audio.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "base/log.hpp"
#include "prefs/settings.hpp"

namespace qlm::app {
namespace {

using testing::ElementsAre;

// The fakes refuse exactly these bytes and accept any others, so a test picks a decoding failure
// by what it lets arrive.
const std::vector<uint8_t> kBroken = {'n', 'o', 't', ' ', 'm', 'p', '3'};

// What the fake library was asked to do, shared with the output and players it hands out.
struct FakeMixer {
  struct Effect {
    std::vector<uint8_t> bytes;
    float volume;
  };
  struct Track {
    std::vector<uint8_t> bytes;
    float volume = 0;
    // Set by the player's destructor. The record stays in the list, so a test can still ask about
    // a track whose player is gone.
    bool stopped = false;
  };
  int opens = 0;
  std::vector<Effect> effects;
  std::vector<Track> tracks;  // one per looping player started
  // Counted before the bytes are checked, for effects and tracks alike, so that failed attempts
  // show up as well.
  int decode_attempts = 0;
};

class FakePlayer final : public LoopingPlayer {
 public:
  // Holds an index and not a pointer to the track, because the vector may move its elements when
  // another track is added.
  FakePlayer(FakeMixer& mixer, size_t index) : mixer_(mixer), index_(index) {}
  ~FakePlayer() override { mixer_.tracks[index_].stopped = true; }
  void set_volume(float volume) override { mixer_.tracks[index_].volume = volume; }

 private:
  FakeMixer& mixer_;
  size_t index_;
};

class FakeOutput final : public SoundOutput {
 public:
  explicit FakeOutput(FakeMixer& mixer) : mixer_(mixer) {}
  base::Status play_once(const SoundBytes& mp3, float volume) override {
    ++mixer_.decode_attempts;
    if (*mp3 == kBroken) return base::Error{"not an MP3"};
    mixer_.effects.push_back({*mp3, volume});
    return {};
  }
  base::Result<std::unique_ptr<LoopingPlayer>> play_looping(const SoundBytes& mp3, float volume) override {
    ++mixer_.decode_attempts;
    if (*mp3 == kBroken) return base::Error{"not an MP3"};
    mixer_.tracks.push_back({*mp3, volume});
    return std::unique_ptr<LoopingPlayer>(std::make_unique<FakePlayer>(mixer_, mixer_.tracks.size() - 1));
  }

 private:
  FakeMixer& mixer_;
};

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

class AudioTest : public testing::Test {
 protected:
  AudioTest() {
    // The debug level is needed because most of the lines the tests count are logged at that
    // level.
    base::init_logging({"debug", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(log)});
  }
  // The sink writes into the `log` member, so logging is pointed away from it before the members
  // are destroyed.
  ~AudioTest() override { base::init_logging({"info", "never", nullptr}); }

  SoundLibrary library(bool works = true) {
    return [this, works]() -> base::Result<std::unique_ptr<SoundOutput>> {
      ++mixer.opens;
      if (!works) return base::Error{"no audio device"};
      return std::unique_ptr<SoundOutput>(std::make_unique<FakeOutput>(mixer));
    };
  }
  SoundFetch fetch() {
    return [this](std::string url) {
      // Each call is recorded, so a repeated download shows up as an extra address even though its
      // new slot replaces the old one in the map.
      fetched.push_back(url);
      return slots[url] = std::make_shared<net::BytesReplySlot>();
    };
  }
  // Opens the output right away, since frame() passes no running script and would leave it closed.
  // The fakes refer to the fixture and not to the Audio, so returning it by value does not disturb
  // them.
  Audio make_audio(bool output_works = true) {
    Audio audio("http://sounds.test/api", library(output_works), fetch());
    audio.open_output();
    return audio;
  }
  void arrive(const std::string& path, std::vector<uint8_t> bytes) {
    // at() throws for an address that was not fetched, so a test fails here if the download it
    // counts on did not start. The bytes reach the sound map only in the next frame.
    slots.at("http://sounds.test/api/" + path + ".mp3")->fill(std::move(bytes));
  }

  // One frame of the sound phase, in a game when `in_game`.
  void frame(Audio& audio, uint32_t now, bool in_game = false) {
    GameSoundRequests game{queue, music};
    run_audio_frame(audio, settings, false, clicked, in_game ? &game : nullptr, now);
  }
  size_t log_lines_with(std::string_view text) const {
    size_t count = 0;
    std::istringstream lines(log.str());
    for (std::string line; std::getline(lines, line);) count += line.find(text) != std::string::npos;
    return count;
  }

  std::ostringstream log;
  FakeMixer mixer;
  std::vector<std::string> fetched;
  std::map<std::string, std::shared_ptr<net::BytesReplySlot>> slots;
  Settings settings;
  bool clicked = false;
  std::vector<QueuedSound> queue;
  std::optional<std::string> music;
};

TEST_F(AudioTest, AnEffectWaitsAtMost600MsForItsDownloadAndLaterRequestsPlayAtOnce) {
  Audio audio = make_audio();
  audio.play_sfx("hit", 1.0f, 0, 1000);
  audio.play_sfx("hit", 0.5f, 0, 1001);
  frame(audio, 1300);
  EXPECT_EQ(audio.pending.size(), 2u);  // still loading, both young enough

  arrive("sfx/hit", bytes_of("hit"));
  // The entry is still marked as loading here, because no frame has settled the filled slot; the
  // request joins the existing download.
  audio.play_sfx("hit", 0.25f, 0, 1601);
  frame(audio, 1601);
  // 601 ms old: dropped; 600 ms old and new: played.
  ASSERT_EQ(mixer.effects.size(), 2u);
  // The 0.8 is the effects volume from the default settings, multiplied by the volume of the
  // request.
  EXPECT_FLOAT_EQ(mixer.effects[0].volume, 0.8f * 0.5f);
  EXPECT_FLOAT_EQ(mixer.effects[1].volume, 0.8f * 0.25f);
  EXPECT_TRUE(audio.pending.empty());
  EXPECT_THAT(fetched, ElementsAre("http://sounds.test/api/sfx/hit.mp3"));
}

TEST_F(AudioTest, ADownloadThatNeverAnswersDropsItsRequestsAfter600Ms) {
  Audio audio = make_audio();
  audio.play_sfx("slow", 1.0f, 0, 0);
  frame(audio, 600);
  EXPECT_EQ(audio.pending.size(), 1u);
  frame(audio, 601);
  EXPECT_TRUE(audio.pending.empty());
  // Only the request is given up. The entry keeps its slot, so a late answer could still serve
  // later requests.
  EXPECT_TRUE(std::holds_alternative<SoundLoading>(audio.sounds.at("sfx/slow")));
}

TEST_F(AudioTest, TwoRequestsInOneFrameStartOneDownloadAndBothPlay) {
  Audio audio = make_audio();
  queue = {{"monster/default_hit", 1.0f, 0}, {"monster/default_hit", 0.5f, 0}};
  frame(audio, 10, true);
  EXPECT_TRUE(queue.empty());
  EXPECT_THAT(fetched, ElementsAre("http://sounds.test/api/sfx/monster/default_hit.mp3"));
  arrive("sfx/monster/default_hit", bytes_of("thud"));
  frame(audio, 200, true);
  ASSERT_EQ(mixer.effects.size(), 2u);
  EXPECT_EQ(mixer.effects[0].bytes, bytes_of("thud"));
  // 0.8 from the settings times the requested 0.5.
  EXPECT_FLOAT_EQ(mixer.effects[1].volume, 0.4f);
}

TEST_F(AudioTest, ChannelSwitchesThatAreOffQueueNothing) {
  Audio audio = make_audio();
  settings.playPewPew = false;
  queue = {{"weapon/bow", 0.75f, 1}, {"use_potion", 1.0f, 0}};
  frame(audio, 0, true);
  // The bow is on channel 1, whose switch is off, so not even its download starts.
  EXPECT_THAT(fetched, ElementsAre("http://sounds.test/api/sfx/use_potion.mp3"));
  EXPECT_EQ(audio.pending.size(), 1u);

  settings.playPewPew = true;
  settings.playSFX = false;
  queue = {{"weapon/bow", 0.75f, 1}, {"error", 1.0f, 0}};
  clicked = true;
  frame(audio, 10, true);
  // The click is used up although effects are off; otherwise it would sound later, when the switch
  // is turned on again.
  EXPECT_FALSE(clicked);
  EXPECT_THAT(fetched, ElementsAre("http://sounds.test/api/sfx/use_potion.mp3",
                                   "http://sounds.test/api/sfx/weapon/bow.mp3"));
  // A channel without a switch is off too.
  audio.play_sfx("odd", 1.0f, 7, 20);
  EXPECT_EQ(fetched.size(), 2u);
}

TEST_F(AudioTest, TheMenuClickPlaysButtonClickOnce) {
  Audio audio = make_audio();
  settings.sfxVolume = 0.5f;
  clicked = true;
  frame(audio, 0);
  EXPECT_FALSE(clicked);
  arrive("sfx/button_click", bytes_of("click"));
  frame(audio, 16);
  // A further frame after the one that played the click, to show that the request is gone and does
  // not play twice.
  frame(audio, 32);
  ASSERT_EQ(mixer.effects.size(), 1u);
  EXPECT_FLOAT_EQ(mixer.effects[0].volume, 0.5f);
  EXPECT_THAT(fetched, ElementsAre("http://sounds.test/api/sfx/button_click.mp3"));
  EXPECT_EQ(log_lines_with("sound: sfx/button_click"), 1u);
}

TEST_F(AudioTest, WithoutAnOutputNoSoundIsLoggedOnceAndNothingIsFetched) {
  Audio audio = make_audio(false);
  // make_audio has already made the one attempt, so neither of these calls reaches the library.
  audio.open_output();
  audio.open_output();
  EXPECT_EQ(mixer.opens, 1);
  EXPECT_EQ(log_lines_with("no sound: no audio device"), 1u);
  clicked = true;
  queue = {{"hit", 1.0f, 0}};
  music = "nexus";
  frame(audio, 0, true);
  frame(audio, 16, true);
  EXPECT_TRUE(fetched.empty());
  EXPECT_TRUE(audio.pending.empty());
  // The track is still followed, for an output that never comes.
  EXPECT_EQ(audio.wanted_track, "nexus");
}

TEST_F(AudioTest, AFailedDownloadIsNeverFetchedAgain) {
  Audio audio = make_audio();
  audio.play_sfx("gone", 1.0f, 0, 0);
  slots.at("http://sounds.test/api/sfx/gone.mp3")->fill(base::Error{"status code 404"});
  frame(audio, 1);
  EXPECT_TRUE(std::holds_alternative<SoundFailed>(audio.sounds.at("sfx/gone")));
  EXPECT_EQ(log_lines_with("sound: status code 404"), 1u);
  audio.play_sfx("gone", 1.0f, 0, 2);
  // The second request is queued in spite of the failed entry, and this frame drops it.
  frame(audio, 3);
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_TRUE(mixer.effects.empty());
  EXPECT_TRUE(audio.pending.empty());
}

TEST_F(AudioTest, NamesOutsideThePlainSegmentsAreFailedAtOnceAndNeverFetched) {
  Audio audio = make_audio();
  for (const char* name : {"../settings", "a//b", "/etc/passwd", "hit/", "a b", "a%2e", "x?y=1", "a.b",
                           "sp\xc3\xa4t", "a\\b", "tab\t"}) {
    audio.play_sfx(name, 1.0f, 0, 0);
    // The second request finds the failed entry in the map and logs nothing, which the count of
    // log lines below relies on.
    audio.play_sfx(name, 1.0f, 0, 0);
    EXPECT_TRUE(std::holds_alternative<SoundFailed>(audio.sounds.at("sfx/" + std::string(name)))) << name;
  }
  queue.clear();
  music = "../../x";
  frame(audio, 1, true);
  frame(audio, 2, true);
  EXPECT_TRUE(fetched.empty());
  EXPECT_TRUE(audio.pending.empty());
  EXPECT_TRUE(mixer.tracks.empty());
  // Eleven effect names and the one music name.
  EXPECT_EQ(log_lines_with("is not a name that can be fetched"), 12u);  // one per name
  // The name with a tab is logged too, but escaped, so no raw tab may appear.
  EXPECT_EQ(log_lines_with("\t"), 0u);
}

class MusicTest : public AudioTest {
 protected:
  // The base fixture is complete by now, so make_audio can use it. As a member of the derived
  // class, `audio` is destroyed before the mixer that its player's destructor writes to.
  MusicTest() : audio(make_audio()) {}
  void enter(std::string track, uint32_t now) {
    // Set for one frame only: the sound phase takes the value out, and later frames keep following
    // the remembered track.
    music = std::move(track);
    frame(audio, now, true);
  }
  Audio audio;
};

TEST_F(MusicTest, ATrackStartsWhenLoadedAndIsNotRestartedWhenAskedForAgain) {
  enter("nexus", 0);
  EXPECT_THAT(fetched, ElementsAre("http://sounds.test/api/music/nexus.mp3"));
  EXPECT_TRUE(mixer.tracks.empty());
  arrive("music/nexus", bytes_of("tune"));
  frame(audio, 16, true);
  ASSERT_EQ(mixer.tracks.size(), 1u);
  EXPECT_EQ(audio.current_track, "nexus");
  EXPECT_FALSE(music.has_value());  // taken out of the game
  // The name equals current_track, so music_step leaves the running player alone.
  enter("nexus", 32);
  frame(audio, 48, true);
  EXPECT_EQ(mixer.tracks.size(), 1u);
  EXPECT_FALSE(mixer.tracks[0].stopped);
  EXPECT_EQ(log_lines_with("music: nexus"), 1u);
}

TEST_F(MusicTest, VolumeFollowsTheSliderAndZeroOrTheSwitchStopsTheTrackUntilRaised) {
  enter("nexus", 0);
  arrive("music/nexus", bytes_of("tune"));
  frame(audio, 16, true);
  settings.musicVolume = 0.25f;
  frame(audio, 32, true);
  ASSERT_EQ(mixer.tracks.size(), 1u);
  EXPECT_FLOAT_EQ(mixer.tracks[0].volume, 0.25f);

  // At volume zero the target becomes empty, which destroys the player instead of just muting it.
  settings.musicVolume = 0;
  frame(audio, 48, true);
  EXPECT_TRUE(mixer.tracks[0].stopped);
  EXPECT_EQ(audio.current_track, "");
  settings.musicVolume = 0.5f;
  frame(audio, 64, true);
  ASSERT_EQ(mixer.tracks.size(), 2u);  // from its beginning, on a new player
  EXPECT_FALSE(mixer.tracks[1].stopped);

  settings.playMusic = false;
  frame(audio, 80, true);
  EXPECT_TRUE(mixer.tracks[1].stopped);
  settings.playMusic = true;
  // The bytes are still in the sound map, so this third player starts in the same frame without a
  // download.
  frame(audio, 96, true);
  EXPECT_EQ(mixer.tracks.size(), 3u);

  // The menus have no music.
  frame(audio, 112, false);
  EXPECT_TRUE(mixer.tracks[2].stopped);
  EXPECT_EQ(audio.wanted_track, "");
  // Three players were started from the one download.
  EXPECT_EQ(fetched.size(), 1u);
}

TEST_F(MusicTest, ATrackStillDownloadingWhenAnotherIsWantedNeverPlays) {
  enter("first", 0);
  enter("second", 16);
  arrive("music/first", bytes_of("one"));
  arrive("music/second", bytes_of("two"));
  frame(audio, 32, true);
  ASSERT_EQ(mixer.tracks.size(), 1u);
  EXPECT_EQ(mixer.tracks[0].bytes, bytes_of("two"));
  // The unwanted download still settles and is kept, so the track could start at once if it were
  // asked for again.
  EXPECT_TRUE(std::holds_alternative<SoundLoaded>(audio.sounds.at("music/first")));
  // An empty name from the server means silence.
  enter("", 48);
  EXPECT_TRUE(mixer.tracks[0].stopped);
}

TEST_F(MusicTest, AFailedOrUndecodableTrackStaysSilentWithoutRetriesUntilAnotherIsWanted) {
  enter("broken", 0);
  arrive("music/broken", kBroken);
  // Twelve frames, from 16 to 192. Only the first decodes; it marks the track as given up, and the
  // others find nothing to change.
  for (uint32_t now = 16; now < 200; now += 16) frame(audio, now, true);
  EXPECT_EQ(mixer.decode_attempts, 1);
  EXPECT_TRUE(std::holds_alternative<SoundFailed>(audio.sounds.at("music/broken")));
  EXPECT_EQ(audio.current_track, "broken");

  enter("missing", 300);
  slots.at("http://sounds.test/api/music/missing.mp3")->fill(base::Error{"status code 404"});
  for (uint32_t now = 316; now < 400; now += 16) frame(audio, now, true);
  EXPECT_EQ(audio.current_track, "missing");

  // The track differs from the current one, so music_step looks it up again, finds the failed
  // entry and gives up without decoding or fetching.
  enter("broken", 400);
  EXPECT_EQ(mixer.decode_attempts, 1);
  EXPECT_TRUE(mixer.tracks.empty());
  EXPECT_EQ(fetched.size(), 2u);
}

TEST_F(AudioTest, AnUndecodableEffectIsDroppedQuietly) {
  Audio audio = make_audio();
  audio.play_sfx("bad", 1.0f, 0, 0);
  arrive("sfx/bad", kBroken);
  // One frame does it all: the download settles as loaded, the decoding fails, and the request is
  // dropped.
  frame(audio, 1);
  EXPECT_TRUE(audio.pending.empty());
  EXPECT_TRUE(mixer.effects.empty());
}

}  // namespace
}  // namespace qlm::app
