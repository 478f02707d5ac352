/*
 * Pins the exact text the settings writer produces, the lenient rules of the reader, and how
 * binding a key takes it from other rows. Most tests read a text with `from_text`, look at the
 * record, and often pass it through `to_text` again, since the two must agree: what was read must
 * be written so that it reads back equal. The helpers split written text into lines and find rows
 * by their settings key. Tests share no state; each starts from a default record or from its own
 * text.
 */
#include "prefs/settings.hpp"

#include "prefs/input_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>

using namespace qlm::app;

namespace {

// `std::getline` drops the line feed and adds no empty entry after a final one, so a missing last
// line feed does not show here. A carriage return stays in the line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An unknown name fails the test but still returns row 0, so the caller's index stays within the
// table.
std::size_t row_of(std::string_view settings_key) {
  for (std::size_t row = 0; row < BINDING_COUNT; ++row) {
    if (KEY_BINDINGS[row].settings_key == settings_key) return row;
  }
  ADD_FAILURE() << "no row " << settings_key;
  return 0;
}

// The line of `key` in a written settings text, or "" when there is none.
std::string written_line(const Settings& s, std::string_view key) {
  // The "=" is part of the match, so "chat" does not find "chatCommand=Slash". A key written with
  // no value gives "chat=", which differs from the "" of an absent line.
  for (const auto& line : lines_of(s.to_text())) {
    if (line.starts_with(std::string(key) + "=")) return line;
  }
  return "";
}

}  // namespace

TEST(SettingsFile, DefaultsAreWrittenLineByLine) {
  // Order matters as much as content. Rows without a default key, such as reconVault, are still
  // written, with nothing after the "=". The optional lines are absent because the default record
  // has no camera angle, server or seen version.
  const std::vector<std::string> expected = {
      "version=1",
      "moveUp=KeyW",
      "moveLeft=KeyA",
      "moveDown=KeyS",
      "moveRight=KeyD",
      "rotateLeft=KeyQ",
      "rotateRight=KeyE",
      "resetCamera=KeyZ",
      "useSpecial=Space",
      "interact=Digit0",
      "escapeToNexus=KeyR",
      "autofireToggle=KeyI",
      "useHealthPotion=KeyF",
      "useMagicPotion=KeyV",
      "useInvSlot1=Digit1",
      "useInvSlot2=Digit2",
      "useInvSlot3=Digit3",
      "useInvSlot4=Digit4",
      "useInvSlot5=Digit5",
      "useInvSlot6=Digit6",
      "useInvSlot7=Digit7",
      "useInvSlot8=Digit8",
      "chat=Enter",
      "chatCommand=Slash",
      "tell=Tab",
      "guildChat=KeyG",
      "partyChat=KeyP",
      "scrollChatUp=PageUp",
      "scrollChatDown=PageDown",
      "miniMapZoomIn=Equal",
      "miniMapZoomOut=Minus",
      "options=KeyO",
      "switchTabs=KeyB",
      "toggleCentering=KeyX",
      "togglePerformanceStats=KeyL",
      "reconVault=",
      "reconRealm=",
      "reconGuildHall=",
      "partyInviteWorld=",
      "partyJoinWorld=",
      "particles=1",
      "shadows=1",
      "hpBars=1",
      "textBubbles=1",
      "allyShots=1",
      "petShots=1",
      "petEffects=1",
      "crosshair=1",
      "damageNumbers=1",
      "allowRotation=1",
      "cameraCentered=1",
      "showStatistics=0",
      "unlockFps=0",
      "playSFX=1",
      "playPewPew=1",
      "playMusic=1",
      "sfxVolume=0.8",
      "musicVolume=0.5",
      "worldZoom=1",
      "playerOpacity=1",
      "petOpacity=1",
      "maxFps=0",
      "petShotLook=Subtle",
  };
  const std::string text = Settings{}.to_text();
  EXPECT_EQ(lines_of(text), expected);
  // `lines_of` hides how the text ends, so the last line feed is checked on the raw text.
  EXPECT_TRUE(text.ends_with("petShotLook=Subtle\n"));
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  EXPECT_EQ(Settings::from_text(""), Settings{});
  // The empty binding lines are the delicate part: they must read as no key and no kept text, or
  // the record would differ from the defaults.
  EXPECT_EQ(Settings::from_text(text), Settings{});
}

TEST(SettingsFile, OptionalLinesFollowInOrderAndKeptLinesComeLast) {
  Settings s;
  s.cameraAngle = 7 * std::numbers::pi / 4;
  s.preferredServer = "USWest";
  s.seenVersion = "1.2.8";
  // "=odd" has an empty key, which matches no known field, so it counts as an unknown line and is
  // kept.
  s.keptLines = {"future=1", "=odd"};
  const auto lines = lines_of(s.to_text());
  // Six lines: petShotLook, which is written for every record, then the three optional lines and
  // the two kept ones.
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"petShotLook=Subtle", "cameraAngle=5.497787143782138",
                                      "preferredServer=USWest", "seenVersion=1.2.8", "future=1", "=odd"}));
}

TEST(SettingsFile, ControlCharactersInValuesNeverAddLines) {
  Settings s;
  // Written as it stands, this would add a second moveUp line, and the reader would take KeyQ from
  // it.
  s.preferredServer = "USWest\nmoveUp=KeyQ";
  s.seenVersion = "1.2.8\r\n\x01\x7f";
  // The kept text is written only while the row has no key, so the default KeyW has to go first.
  s.keys[0] = KEY_NONE;
  s.keyTexts[0] = std::string("F11\tx\nplayMusic=0");
  const std::string text = s.to_text();
  // The two extra lines are preferredServer and seenVersion; the binding text fills a line that
  // exists anyway.
  EXPECT_EQ(lines_of(text).size(), lines_of(Settings{}.to_text()).size() + 2);
  const Settings back = Settings::from_text(text);
  // The reader splits at the first "=", so a later one belongs to the value.
  EXPECT_EQ(back.preferredServer, "USWestmoveUp=KeyQ");
  EXPECT_EQ(back.seenVersion, "1.2.8");
  EXPECT_EQ(back.keyTexts[0], "F11xplayMusic=0");
  EXPECT_EQ(back.keys[0], KEY_NONE);
  // playMusic is on by default; it would be off here if the line feed in the kept text had started
  // a line of its own.
  EXPECT_TRUE(back.playMusic);
}

TEST(SettingsFile, NumbersAreWrittenInTheirShortestPlainForm) {
  EXPECT_EQ(shortest_decimal(0.8f), "0.8");
  EXPECT_EQ(shortest_decimal(1.0f), "1");
  EXPECT_EQ(shortest_decimal(0.0f), "0");
  EXPECT_EQ(shortest_decimal(7.0f / 20.0f), "0.35");
  // This float is close to 0.92 but not equal to it, so all eight digits are needed to read the
  // same value back.
  EXPECT_EQ(shortest_decimal(0.91999996f), "0.91999996");
  // Small and large values are where a general number format would switch to an exponent; the
  // file's form must not.
  EXPECT_EQ(shortest_decimal(1e-7f), "0.0000001");
  EXPECT_EQ(shortest_decimal(7 * std::numbers::pi / 4), "5.497787143782138");
  EXPECT_EQ(shortest_decimal(-2.5), "-2.5");
  EXPECT_EQ(shortest_decimal(1e21), "1000000000000000000000");

  Settings s;
  s.sfxVolume = 7.0f / 20.0f;
  s.worldZoom = 0.91999996f;
  EXPECT_EQ(written_line(s, "sfxVolume"), "sfxVolume=0.35");
  EXPECT_EQ(written_line(s, "worldZoom"), "worldZoom=0.91999996");
  // Both values lie within their ranges, so clamping leaves them alone and exact equality is the
  // right check.
  const Settings back = Settings::from_text(s.to_text());
  EXPECT_EQ(back.sfxVolume, s.sfxVolume);
  EXPECT_EQ(back.worldZoom, s.worldZoom);
}

TEST(SettingsFile, ReaderRules) {
  // One reader rule: `text` is read over the defaults and `check` looks at the result. Fields that
  // the text does not name keep their default, which several checks rely on.
  struct Case {
    const char* name;
    const char* text;
    std::function<void(const Settings&)> check;
  };
  const Case cases[] = {
      {"a binding line names a key", "moveUp=KeyR",
       [](const Settings& s) {
         EXPECT_EQ(s.keys[row_of("moveUp")], key::KeyR);
         // escapeToNexus held KeyR only by default and is not in the file: it loses it.
         EXPECT_EQ(s.keys[row_of("escapeToNexus")], KEY_NONE);
         EXPECT_EQ(written_line(s, "escapeToNexus"), "escapeToNexus=");
         // Only rows whose default key was claimed lose it; KeyA was not named, so moveLeft keeps
         // it.
         EXPECT_EQ(s.keys[row_of("moveLeft")], key::KeyA);
       }},
      {"wrong letter case and keys outside the bindable list are kept as texts",
       "moveUp=keyw\nmoveLeft=F11\nmoveDown=",
       [](const Settings& s) {
         // Rows 0, 1 and 2 are moveUp, moveLeft and moveDown, all named in the text. An unknown
         // key name clears the row instead of leaving its default.
         EXPECT_EQ(s.keys[0], KEY_NONE);
         EXPECT_EQ(s.keys[1], KEY_NONE);
         EXPECT_EQ(s.keys[2], KEY_NONE);
         EXPECT_EQ(written_line(s, "moveUp"), "moveUp=keyw");
         EXPECT_EQ(written_line(s, "moveLeft"), "moveLeft=F11");
         EXPECT_EQ(written_line(s, "moveDown"), "moveDown=");
         // An empty value means no key on purpose, so there is no text to keep.
         EXPECT_EQ(s.keyTexts[2], std::nullopt);
       }},
      {"a later key name supersedes a kept text", "moveUp=nonsense\nmoveUp=KeyT",
       [](const Settings& s) {
         EXPECT_EQ(s.keys[0], key::KeyT);
         EXPECT_EQ(s.keyTexts[0], std::nullopt);
       }},
      {"two binding lines may name the same key", "moveUp=KeyQ\nmoveDown=KeyQ",
       [](const Settings& s) {
         EXPECT_EQ(s.keys[row_of("moveUp")], key::KeyQ);
         EXPECT_EQ(s.keys[row_of("moveDown")], key::KeyQ);
         // rotateLeft has KeyQ by default and is not in the text, so it gives the key up, while
         // the two named rows share it.
         EXPECT_EQ(s.keys[row_of("rotateLeft")], KEY_NONE);
       }},
      {"numbers are trimmed, clamped, or fall back",
       " sfxVolume = 1.7 \nworldZoom=2\nplayerOpacity=-3\npetOpacity=0.25",
       [](const Settings& s) {
         EXPECT_EQ(s.sfxVolume, 1.0f);
         EXPECT_EQ(s.worldZoom, 1.3f);
         EXPECT_EQ(s.playerOpacity, 0.0f);
         EXPECT_EQ(s.petOpacity, 0.25f);
       }},
      {"numbers beyond the range read as infinity or zero, then clamp",
       "sfxVolume=0.5e309\nworldZoom=1e-999\nmusicVolume=-1e400\ncameraAngle=1e400",
       [](const Settings& s) {
         // 0.5e309 is too large for a float and reads as infinity, which clamps to 1. Below,
         // 1e-999 reads as zero and clamps up to 0.9, and -1e400 clamps to 0.
         EXPECT_EQ(s.sfxVolume, 1.0f);
         EXPECT_EQ(s.worldZoom, 0.9f);
         EXPECT_EQ(s.musicVolume, 0.0f);
         // The angle has no range to clamp to, so an infinite one is dropped.
         EXPECT_FALSE(s.cameraAngle);
       }},
      {"unreadable numbers",
       "musicVolume=0.2\nmusicVolume=loud\nsfxVolume=\nworldZoom=1.1\nworldZoom=x\npetOpacity=0."
       "5\npetOpacity=nan\nplayerOpacity=1.5x",
       [](const Settings& s) {
         // The volumes have no fallback value: "loud" leaves the 0.2 of the line before. Zoom and
         // opacities go back to 1 instead, even after a readable line.
         EXPECT_EQ(s.musicVolume, 0.2f);  // kept
         EXPECT_EQ(s.sfxVolume, 0.8f);
         EXPECT_EQ(s.worldZoom, 1.0f);  // reset
         // NaN counts as unreadable; clamping would not have caught it, since its comparisons are
         // false.
         EXPECT_EQ(s.petOpacity, 1.0f);
         // "1.5x" starts with a number, but the whole value must be one.
         EXPECT_EQ(s.playerOpacity, 1.0f);
       }},
      {"maxFps 75", "maxFps=75",
       [](const Settings& s) {
         EXPECT_EQ(s.maxFps, 75u);
         EXPECT_EQ(written_line(s, "maxFps"), "maxFps=75");
       }},
      {"maxFps with a plus and the largest value", "maxFps=+4294967295",
       [](const Settings& s) { EXPECT_EQ(s.maxFps, 4294967295u); }},
      {"maxFps -1", "maxFps=60\nmaxFps=-1", [](const Settings& s) { EXPECT_EQ(s.maxFps, 0u); }},
      {"maxFps empty", "maxFps=60\nmaxFps=", [](const Settings& s) { EXPECT_EQ(s.maxFps, 0u); }},
      {"maxFps too large", "maxFps=4294967296", [](const Settings& s) { EXPECT_EQ(s.maxFps, 0u); }},
      {"maxFps with other characters", "maxFps=6 0", [](const Settings& s) { EXPECT_EQ(s.maxFps, 0u); }},
      {"petShotLook ignores ASCII case", "petShotLook=HIDDEN",
       [](const Settings& s) {
         EXPECT_EQ(s.petShotLook, PetShotLook::Hidden);
         // Any letter case is read, but the writer uses its own spelling.
         EXPECT_EQ(written_line(s, "petShotLook"), "petShotLook=Hidden");
       }},
      {"petShotLook normal", "petShotLook=nOrMaL",
       [](const Settings& s) { EXPECT_EQ(s.petShotLook, PetShotLook::Normal); }},
      {"petShotLook other", "petShotLook=Hidden\npetShotLook=Hiddenx",
       [](const Settings& s) { EXPECT_EQ(s.petShotLook, PetShotLook::Subtle); }},
      {"cameraAngle finite", "cameraAngle=-1.25", [](const Settings& s) { EXPECT_EQ(s.cameraAngle, -1.25); }},
      {"cameraAngle infinite", "cameraAngle=2\ncameraAngle=inf",
       [](const Settings& s) {
         // The last line for a key decides: the infinite value clears the 2 read before it.
         EXPECT_EQ(s.cameraAngle, std::nullopt);
         EXPECT_EQ(written_line(s, "cameraAngle"), "");
       }},
      {"cameraAngle too large to read", "cameraAngle=1e999",
       [](const Settings& s) { EXPECT_EQ(s.cameraAngle, std::nullopt); }},
      {"texts are trimmed and may be emptied", "preferredServer=  EU North \nseenVersion=1.0\nseenVersion=",
       [](const Settings& s) {
         EXPECT_EQ(s.preferredServer, "EU North");
         // An empty value replaces the earlier "1.0", and an empty text gets no line when written.
         EXPECT_EQ(s.seenVersion, "");
         EXPECT_EQ(written_line(s, "seenVersion"), "");
       }},
      {"switches are on only for 1",
       "particles=true\nshadows=yes\nhpBars=2\ncrosshair=\nshowStatistics=1\nunlockFps= 1 ",
       [](const Settings& s) {
         // "true", "yes" and "2" all turn a switch off that is on by default. Blanks around the 1
         // are trimmed, so unlockFps is on.
         EXPECT_FALSE(s.particles);
         EXPECT_FALSE(s.shadows);
         EXPECT_FALSE(s.hpBars);
         EXPECT_FALSE(s.crosshair);
         EXPECT_TRUE(s.showStatistics);
         EXPECT_TRUE(s.unlockFps);
         EXPECT_TRUE(s.textBubbles);
       }},
      {"version, lines without = and unknown keys",
       "version=7\nno equals here\n\nfuture = x \n=nothing before\nsfxVolume=0.5",
       [](const Settings& s) {
         // Lines without "=" are dropped, the empty one included. Unknown lines keep their blanks,
         // also around the "=", and version is known, so it is not kept.
         EXPECT_EQ(s.keptLines, (std::vector<std::string>{"future = x ", "=nothing before"}));
         const auto lines = lines_of(s.to_text());
         // The writer puts its own version here, whatever the file said.
         EXPECT_EQ(lines.front(), "version=1");
         EXPECT_EQ(lines[lines.size() - 2], "future = x ");
         EXPECT_EQ(lines.back(), "=nothing before");
       }},
      {"keys are case-sensitive", "SFXVOLUME=0.1",
       [](const Settings& s) {
         EXPECT_EQ(s.sfxVolume, 0.8f);
         EXPECT_EQ(s.keptLines, std::vector<std::string>{"SFXVOLUME=0.1"});
       }},
      {"Unicode white space is trimmed", "\u3000moveUp\u00A0=\u2003KeyG\u0085",
       [](const Settings& s) { EXPECT_EQ(s.keys[0], key::KeyG); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(Settings::from_text(c.text));
  }
}

TEST(SettingsFile, CarriageReturnsReadLikeLineFeeds) {
  const std::string lf = "moveUp=KeyR\nsfxVolume=0.3\nunknown=1\npreferredServer=Main\n";
  std::string crlf;
  // Turns each line feed into a carriage return and a line feed, leaving the rest as it is.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // The unknown line makes this more than a trimming check: kept lines are not trimmed, so the
  // reader must take the carriage return off separately.
  EXPECT_EQ(Settings::from_text(crlf), Settings::from_text(lf));
  // Also a last line without its line feed.
  EXPECT_EQ(Settings::from_text(crlf.substr(0, crlf.size() - 1)), Settings::from_text(lf));
  EXPECT_EQ(Settings::from_text(crlf).to_text().find('\r'), std::string::npos);
}

TEST(SettingsFile, InvalidUtf8ReadsAsNoFile) {
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xFF escape.
  const Settings s = Settings::from_text(
      "preferredServer=a\xFF"
      "b\nsfxVolume=0.1");
  // One bad byte discards the whole text: sfxVolume stays at its default although its own line is
  // well formed.
  EXPECT_EQ(s, Settings{});
}

TEST(SettingsFile, ControlCharactersReadAsTheWriterWritesThem) {
  using namespace std::string_literals;
  // Each text must read to the record that its written form reads to.
  for (const std::string& text : {
           "seenVersion=\xED\0\0\0\0\0"s,
           "seenVersion=1.2\0\0"s,
           "preferredServer=\x01 Main \x7f"s,
           "moveUp=Key\x02W"s,
           "moveUp=\x03"s,
           "sfxVolume=0.\x1f"
           "3"s,
       }) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const Settings first = Settings::from_text(text);
    // Reading may change a value, but only once: after one read and write the record must stay the
    // same.
    EXPECT_EQ(Settings::from_text(first.to_text()), first);
    EXPECT_EQ(check_settings_round_trip(text), std::nullopt);
  }
  // Control bytes go before the trimming. The other way round, \x01 would shield the blanks, "
  // Main " would be stored and written, and the next read would give "Main".
  EXPECT_EQ(Settings::from_text("preferredServer=\x01 Main \x7f").preferredServer, "Main");
  EXPECT_EQ(Settings::from_text("moveUp=Key\x02W").keys[0], key::KeyW);
}

TEST(SettingsAssignKey, TakesTheKeyFromEveryOtherRow) {
  Settings s;
  // KeyW is moveUp's default, so moveUp is left without a key. No row is given moveDown's old KeyS
  // in exchange.
  s.assign_key(action::moveDown, 0, key::KeyW);
  EXPECT_EQ(s.keys[row_of("moveUp")], KEY_NONE);
  EXPECT_EQ(s.keys[row_of("moveDown")], key::KeyW);

  // After loading, two rows may share a key; binding it elsewhere clears both.
  Settings loaded = Settings::from_text("moveUp=KeyQ\nmoveDown=KeyQ");
  loaded.assign_key(action::options, 0, key::KeyQ);
  EXPECT_EQ(loaded.keys[row_of("moveUp")], KEY_NONE);
  EXPECT_EQ(loaded.keys[row_of("moveDown")], KEY_NONE);
  EXPECT_EQ(loaded.keys[row_of("options")], key::KeyQ);
}

TEST(SettingsAssignKey, ItemSlotsAndLaterRows) {
  Settings s;
  // For the item rows the slot picks the row, and slot 3 is useInvSlot3.
  s.assign_key(action::useInvSlot, 3, key::F3);
  EXPECT_EQ(s.keys[row_of("useInvSlot3")], key::F3);
  EXPECT_EQ(s.keys[row_of("useInvSlot2")], key::Digit2);
  s.assign_key(action::partyJoinWorld, 0, key::F4);
  EXPECT_EQ(s.keys[row_of("partyJoinWorld")], key::F4);
  // An unknown slot binds nothing, but the key has still left its old row.
  s.assign_key(action::useInvSlot, 9, key::F4);
  EXPECT_EQ(s.keys[row_of("partyJoinWorld")], KEY_NONE);
}

TEST(SettingsAssignKey, NoKeyClearsOnlyTheRowAndItsKeptText) {
  Settings s = Settings::from_text("moveUp=keyw");
  // The wrong letter case leaves row 0 without a key and with a kept text, the state that the next
  // call must clear.
  ASSERT_EQ(s.keyTexts[0], "keyw");
  const Settings before = s;
  s.assign_key(action::moveUp, 0, KEY_NONE);
  // The row had no key already, so only its kept text changes, and the written line becomes empty.
  EXPECT_EQ(s.keys, before.keys);
  EXPECT_EQ(s.keyTexts[0], std::nullopt);
  EXPECT_EQ(written_line(s, "moveUp"), "moveUp=");

  s.assign_key(action::moveLeft, 0, KEY_NONE);
  EXPECT_EQ(s.keys[1], KEY_NONE);
  // Clearing one row must not touch its neighbour.
  EXPECT_EQ(s.keys[2], key::KeyS);
}
