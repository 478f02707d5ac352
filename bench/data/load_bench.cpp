// Loading a generated object file of 20,000 definitions, against the XML reader alone parsing the
// same text with the same options. The goal: the whole load within three times the bare parse.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <pugixml.hpp>

#include <string>

#include "data/definitions.hpp"

namespace {

// A multiple of four, so each of the four shapes below gets 5,000 definitions. The types run from
// 0x1000 to 0x5E1F, which keeps them unique and within four hex digits.
constexpr int kDefinitions = 20000;

// Definitions shaped like the game's own: characters with projectiles and animations, items,
// walls with alternatives, and their usual children.
std::string generated_object_file() {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Objects>\n";
  for (int i = 0; i < kDefinitions; ++i) {
    const int type = 0x1000 + i;
    // The remainder interleaves the shapes, so the loader meets them mixed rather than in four
    // long blocks.
    switch (i % 4) {
      // For i = 4 this gives type 0x1004, index 4, 104 hit points, 4 experience and 14 damage.
      case 0:
        text += fmt::format(
            "  <Object type=\"0x{:04X}\" id=\"Monster {}\">\n"
            "    <Class>Character</Class>\n    <Enemy/>\n    <Size>100</Size>\n    "
            "<ShadowSize>80</ShadowSize>\n"
            "    <AnimatedTexture>\n      <File>chars8x8</File>\n      <Index>{}</Index>\n    "
            "</AnimatedTexture>\n"
            "    <MaxHitPoints>{}</MaxHitPoints>\n    <Defense>4</Defense>\n    <Exp>{}</Exp>\n"
            "    <Projectile id=\"0\">\n      <ObjectId>Red Bolt</ObjectId>\n      <Speed>110</Speed>\n"
            "      <Damage>{}</Damage>\n      <LifetimeMS>900</LifetimeMS>\n"
            "      <ConditionEffect duration=\"2\">Slowed</ConditionEffect>\n    </Projectile>\n"
            "    <HitSound>monster/hit</HitSound>\n    <DeathSound>monster/death</DeathSound>\n  </Object>\n",
            type, i, i % 64, 100 + i % 900, i % 50, 10 + i % 40);
        break;
      // The index is written in hexadecimal here, unlike in the other shapes. For i = 21 it is
      // 0x15, with tier 8 and damage 41 to 81. The minimum stays below 50 and the maximum starts
      // at 60, so the range is never reversed. The description holds a backslash and an n as two
      // characters, not a line break.
      case 1:
        text += fmt::format(
            "  <Object type=\"0x{:04X}\" id=\"Sword {}\">\n"
            "    <Class>Equipment</Class>\n    <Item/>\n    <Texture>\n      <File>items</File>\n"
            "      <Index>0x{:x}</Index>\n    </Texture>\n    <SlotType>1</SlotType>\n    <Tier>{}</Tier>\n"
            "    <Description>A blade of the hollow.\\nIt hums.</Description>\n"
            "    <RateOfFire>1</RateOfFire>\n    <Sound>weapon/blade</Sound>\n"
            "    <Projectile>\n      <ObjectId>Blade</ObjectId>\n      <Speed>100</Speed>\n"
            "      <MinDamage>{}</MinDamage>\n      <MaxDamage>{}</MaxDamage>\n"
            "      <LifetimeMS>350</LifetimeMS>\n    </Projectile>\n    <BagType>2</BagType>\n  </Object>\n",
            type, i, i % 200, i % 13, 20 + i % 30, 60 + i % 40);
        break;
      // The offsets keep the three pictures in separate ranges, 0 to 31, 32 to 63 and 64 to 95.
      // For i = 34 they are 2, 34 and 66.
      case 2:
        text += fmt::format(
            "  <Object type=\"0x{:04X}\" id=\"Wall {}\">\n"
            "    <Class>ConnectedWall</Class>\n    <Static/>\n    <OccupySquare/>\n    <FullOccupy/>\n"
            "    <Texture>\n      <File>walls</File>\n      <Index>{}</Index>\n    </Texture>\n"
            "    <Top>\n      <Texture>\n        <File>walls</File>\n        <Index>{}</Index>\n"
            "      </Texture>\n    </Top>\n"
            "    <AltTexture id=\"1\">\n      <Texture>\n        <File>walls</File>\n        "
            "<Index>{}</Index>\n"
            "      </Texture>\n    </AltTexture>\n  </Object>\n",
            type, i, i % 32, 32 + i % 32, 64 + i % 32);
        break;
      // Takes the remaining i % 4 == 3. Only the type and name vary; the weight lies in the nested
      // random textures, the animation and the effect's attributes.
      default:
        text += fmt::format(
            "  <Object type=\"0x{:04X}\" id=\"Torch {}\">\n"
            "    <Class>GameObject</Class>\n    <Static/>\n    <DrawOnGround/>\n    <Z>0.5</Z>\n"
            "    <RandomTexture>\n      <Texture>\n        <File>props</File>\n        <Index>1</Index>\n"
            "      </Texture>\n      <Texture>\n        <File>props</File>\n        <Index>2</Index>\n"
            "      </Texture>\n    </RandomTexture>\n"
            "    <Animation prob=\"1\" period=\"0.5\">\n      <Frame time=\"0.25\">\n        <Texture>\n"
            "          <File>props</File>\n          <Index>3</Index>\n        </Texture>\n      </Frame>\n"
            "    </Animation>\n"
            "    <Effect particle=\"flame\" rate=\"4\" life=\"0.8\" color=\"0xFF8020\">Flame</Effect>\n  "
            "</Object>\n",
            type, i);
    }
  }
  return text + "</Objects>\n";
}

// The text is generated on the first call and kept until the program ends, so both benchmarks read
// the same bytes. They fetch it before their timed loops, which keeps the generation out of the
// figures.
const std::string& object_file() {
  static const std::string text = generated_object_file();
  return text;
}

// The document is created inside the loop, so each iteration also pays for building and freeing
// its tree. load_buffer works on a copy of its own, which leaves the shared text intact for the
// next parse.
void bare_parse(benchmark::State& state) {
  const std::string& text = object_file();
  // parse_default leaves out whitespace-only text, comments, processing instructions, the doctype
  // and the declaration. Adding them makes the reader create nodes even for the indentation
  // between tags, so changing these flags shifts the baseline.
  constexpr unsigned kOptions = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_comments |
                                pugi::parse_pi | pugi::parse_doctype | pugi::parse_declaration;
  for (auto _ : state) {
    pugi::xml_document document;
    const auto parsed = document.load_buffer(text.data(), text.size(), kOptions, pugi::encoding_utf8);
    benchmark::DoNotOptimize(parsed.status);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Each iteration fills a new, empty store, so no load meets definitions left by the one before,
// and freeing the store counts towards the time.
void load_object_definitions(benchmark::State& state) {
  const std::string& text = object_file();
  for (auto _ : state) {
    qlm::data::Definitions store;
    const auto loaded = qlm::data::load_object_defs(store, text);
    // Success alone is not enough: a definition dropped or merged with another would make the load
    // look faster, so the count must be exactly 20,000.
    if (!loaded || store.objects.size() != kDefinitions) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(store.objects.size());
  }
  // Both benchmarks count the same text size per iteration, so their byte rates compare directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

}  // namespace

// Both report in milliseconds, so the load's time divided by this one is the ratio the goal speaks
// of.
BENCHMARK(bare_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(load_object_definitions)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
