/*
 * Runs load_definitions over fixture folders, each with its own manifest, and checks the resulting
 * maps, the error text and the log. load_fixture does the common work: it redirects logging into a
 * string, reads and parses the manifest, loads the definitions and returns everything together.
 * The tests separate failures that stop the loading, which leave the log empty, from those that
 * log one warning and carry on. The last test checks decode_text_file directly on bytes.
 */
#include "data/loading.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>
#include <string>

#include "assets/manifest.hpp"
#include "assets/source.hpp"
#include "base/log.hpp"
#include "data/text_file.hpp"

using namespace qlm::data;
namespace assets = qlm::assets;

namespace {

std::string fixture_folder(std::string_view name) {
  return std::string(QLM_TEST_DIR) + "/testdata/definitions/" + std::string(name) + "/";
}

// Loads one fixture folder through its own manifest and keeps the warnings it logged.
struct Loaded {
  assets::AssetSource source;
  // Starts as an error, so a Loaded that was not filled cannot pass for a successful load.
  qlm::base::Result<Definitions> definitions = qlm::base::Error{"not loaded"};
  std::string log;
};

Loaded load_fixture(std::string_view name) {
  std::ostringstream lines;
  // Logging must be redirected before anything is loaded, and the fresh stream on each call keeps
  // the warnings of one fixture out of the next one's log.
  qlm::base::init_logging({"", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(lines)});
  Loaded loaded;
  const std::string folder = fixture_folder(name);
  loaded.source = assets::AssetSource(folder + "manifest.json", folder);
  const auto bytes = assets::read_file_bytes(loaded.source.manifest_path);
  EXPECT_TRUE(bytes);
  const auto manifest = assets::parse_manifest(*bytes);
  EXPECT_TRUE(manifest) << manifest.error().fmt();
  loaded.definitions = load_definitions(loaded.source, *manifest);
  // Flushed before the text is copied, so that no warning is still waiting in the logger.
  qlm::base::log("qlm_data").flush();
  loaded.log = lines.str();
  return loaded;
}

// The warnings of the log, one per line, without time stamps and levels.
bool logged(const Loaded& loaded, const std::string& message) {
  // Searching for the logger's name together with the message skips whatever the log line puts in
  // front of them.
  return loaded.log.find("qlm_data: " + message) != std::string::npos;
}

// Counts line feeds, which equals the number of warnings as long as each message stays on one
// line.
size_t line_count(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

TEST(LoadDefinitions, AGoodFolderFillsEveryMapInOrderAndWarnsOfNothing) {
  const Loaded loaded = load_fixture("good");
  ASSERT_TRUE(loaded.definitions) << loaded.definitions.error().text;
  const Definitions& d = *loaded.definitions;
  EXPECT_EQ(d.grounds.size(), 3u);
  // One more id than there are grounds: type 2 was defined twice, and the replaced definition's id
  // "Water" still leads to the type that is now "Deep Water".
  EXPECT_EQ(d.ground_ids.size(), 4u);
  EXPECT_EQ(d.ground(2)->id, "Deep Water");  // the later file wins
  EXPECT_EQ(d.ground_type("Water"), 2);
  EXPECT_EQ(d.objects.size(), 3u);  // the pet is left out
  EXPECT_EQ(d.object_ids.size(), 4u);
  EXPECT_EQ(d.object(0x301)->id, "Greater Imp");
  EXPECT_EQ(d.object_type("Pet Imp"), std::nullopt);
  EXPECT_EQ(d.particles.size(), 3u);
  EXPECT_EQ(d.particle("spark")->size, 60);  // the later particle of an id wins
  EXPECT_EQ(d.particle("")->size, 5);        // without id: the empty key
  ASSERT_EQ(d.models.size(), 2u);
  EXPECT_EQ(d.model("crate")->faces.size(), 1u);
  EXPECT_EQ(d.model("pyramid")->faces.size(), 5u);
  EXPECT_FALSE(d.model("pyramid")->faces.front().textured);  // the solid base lies lowest
  EXPECT_EQ(loaded.log, "");
}

// Having nothing to load is a success and causes no warning.
TEST(LoadDefinitions, EmptyListsGiveEmptyDefinitions) {
  const Loaded loaded = load_fixture("empty");
  ASSERT_TRUE(loaded.definitions);
  EXPECT_TRUE(loaded.definitions->grounds.empty() && loaded.definitions->objects.empty() &&
              loaded.definitions->particles.empty() && loaded.definitions->models.empty());
  EXPECT_EQ(loaded.log, "");
}

TEST(LoadDefinitions, WhatStopsTheStartUp) {
  const struct {
    const char* folder;
    std::string error_start;  // the read error names the full path; a loader's error the manifest's name
  } cases[] = {
      {"missing_ground", fixture_folder("missing_ground") + "absent.xml: "},
      {"missing_object", fixture_folder("missing_object") + "absent.xml: "},
      {"missing_model", fixture_folder("missing_model") + "models/gone.obj: "},
      {"malformed_ground", "grounds.xml: "},
      {"malformed_object", "objects.xml: "},
  };
  // Each folder has one fault. The error must begin with the expected name and have more text
  // after it, and the log stays empty because a failure that stops the loading is returned, not
  // logged.
  for (const auto& c : cases) {
    const Loaded loaded = load_fixture(c.folder);
    ASSERT_FALSE(loaded.definitions) << c.folder;
    const std::string& error = loaded.definitions.error().text;
    EXPECT_TRUE(error.starts_with(c.error_start)) << c.folder << ": " << error;
    EXPECT_GT(error.size(), c.error_start.size()) << c.folder;
    EXPECT_EQ(loaded.log, "") << c.folder;
  }
}

TEST(LoadDefinitions, AMalformedDocumentIsReportedWithTheReadersText) {
  const Loaded loaded = load_fixture("malformed_ground");
  ASSERT_FALSE(loaded.definitions);
  // Parsing the same mistake here yields the expected message without copying the XML library's
  // wording into the test. The message includes line and column, so this text and the fixture file
  // must fail at the same position.
  const auto reader = parse_xml_children("<Grounds>\n  <Ground type=\"1\">\n</Grounds>\n", "Ground");
  ASSERT_FALSE(reader);
  EXPECT_EQ(loaded.definitions.error().text, "grounds.xml: " + reader.error().text);
}

TEST(LoadDefinitions, WhatOnlyWarns) {
  {
    const Loaded loaded = load_fixture("missing_particles");
    ASSERT_TRUE(loaded.definitions);
    EXPECT_TRUE(loaded.definitions->particles.empty());
    // The objects are still there, so the missing particles file did not cost the other
    // definitions.
    EXPECT_EQ(loaded.definitions->objects.size(), 2u);
    // Reading the absent file again gives the exact error that the warning should contain,
    // including the path and the system's message.
    const auto read = loaded.source.read("absent_particles.xml");
    ASSERT_FALSE(read);
    EXPECT_TRUE(logged(loaded, "absent_particles.xml: " + read.error().fmt())) << loaded.log;
    EXPECT_EQ(line_count(loaded.log), 1u);
  }
  {
    const Loaded loaded = load_fixture("malformed_particles");
    ASSERT_TRUE(loaded.definitions);
    EXPECT_TRUE(loaded.definitions->particles.empty());
    // As with the malformed ground file, this literal has to break at the same line and column as
    // the fixture.
    const auto reader = parse_xml_children("<Particles><Particle id=\"a\"></Particles>", "Particle");
    EXPECT_TRUE(logged(loaded, "particles.xml: " + reader.error().text)) << loaded.log;
    EXPECT_EQ(line_count(loaded.log), 1u);
  }
  {
    const Loaded loaded = load_fixture("bad_model");
    ASSERT_TRUE(loaded.definitions);
    // The malformed model is left out of the map entirely, while the other model of the same
    // manifest is loaded.
    EXPECT_EQ(loaded.definitions->model("bad"), nullptr);
    EXPECT_NE(loaded.definitions->model("box"), nullptr);
    EXPECT_TRUE(logged(loaded, "models/bad.obj: bad line: v 1 0")) << loaded.log;
    EXPECT_EQ(line_count(loaded.log), 1u);
  }
  {
    const Loaded loaded = load_fixture("not_utf8");
    ASSERT_TRUE(loaded.definitions);
    // The undecodable byte becomes U+FFFD inside the id, and the ground is still loaded.
    EXPECT_EQ(loaded.definitions->ground(1)->id, "Caf\uFFFD");
    EXPECT_TRUE(logged(loaded, "grounds.xml: not valid UTF-8; bad bytes replaced")) << loaded.log;
    EXPECT_EQ(line_count(loaded.log), 1u);
  }
}

TEST(DecodeTextFile, DropsTheByteOrderMarkAndReplacesBadBytesWithOneWarning) {
  std::ostringstream lines;
  qlm::base::init_logging({"", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(lines)});
  // Wraps the text as a successful read, the form in which decode_text_file receives a file's
  // bytes.
  const auto bytes = [](std::string_view text) {
    return qlm::base::Result<assets::Bytes, assets::AssetError>(assets::Bytes(text.begin(), text.end()));
  };
  // The literal is split because a hexadecimal escape takes in as many hex digits as follow, and A
  // is one.
  EXPECT_EQ(*decode_text_file("a.xml", bytes("\xEF\xBB\xBF" "A")), "A");
  // Two of the mark's three bytes are not a mark but a cut-off UTF-8 sequence, which is replaced
  // as a whole by one U+FFFD.
  EXPECT_EQ(*decode_text_file("a.xml", bytes("\xEF\xBB")), "\uFFFD");
  // The first and last positions agree only if the name occurs no more than once, so dropping the
  // complete mark above did not add a warning of its own.
  EXPECT_EQ(lines.str().find("a.xml"), lines.str().rfind("a.xml"));  // one warning so far
  EXPECT_EQ(*decode_text_file("b.xml", bytes("A\xFF" "B")), "A\uFFFDB");
  EXPECT_NE(lines.str().find("qlm_data: b.xml: not valid UTF-8; bad bytes replaced"), std::string::npos);
  // A failed read passes through decoding as an error whose text is the path followed by the
  // system's message; the name "c.xml" is not added.
  const auto failed = decode_text_file("c.xml", assets::AssetError::io("/x/c.xml", "No such file or directory"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "/x/c.xml: No such file or directory");
}
