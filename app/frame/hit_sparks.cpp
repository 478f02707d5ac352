// Sparks where something was hit, in the colours of its picture and, when it bleeds, its blood.

#include <cmath>
#include <numbers>

#include "base/decimal_text.hpp"
#include "base/numbers.hpp"
#include "data/number.hpp"
#include "data/trim.hpp"
#include "frame/effects_phase.hpp"

namespace qlm::app {
namespace {

// The blood colour of a definition's "BloodColor": red when absent, black when not a number.
uint32_t blood_colour(const data::Element& element) {
  const std::optional<std::string_view> text = element.child_text("BloodColor");
  if (!text) return 0xFF0000;
  // Text that does not parse ends up as black through the check below, unlike a missing element,
  // which gives red.
  const double value = data::parse_number(*text);
  if (!std::isfinite(value)) return 0;
  // The fraction is dropped and the low 24 bits are kept, so 33488896 (0x1FF0000) gives 0xFF0000.
  // Saturating first keeps the cast to an integer defined for huge values.
  return static_cast<uint32_t>(static_cast<uint64_t>(base::sat_i64(std::trunc(value))) & 0xFFFFFF);
}

// Some of the palette turned to blood, when the definition says the object bleeds.
void splash_blood(Effects& effects, const data::ObjectDef* def, std::vector<uint32_t>& palette) {
  if (!def) return;
  const std::optional<std::string_view> text = def->element.child_text("BloodProb");
  if (!text) return;
  const std::optional<double> chance = base::parse_decimal_f64(data::trim_text(*text));
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // chances.
  if (!chance || !(*chance > 0)) return;
  const uint32_t blood = blood_colour(def->element);
  for (uint32_t& colour : palette) {
    // A new random number is drawn for each entry, so a palette can end up partly blood and partly
    // the object's own colours.
    if (*chance > effects.random()) colour = blood;
  }
}

// The palette must not be empty: the size minus one below would wrap round. Both callers check
// this first.
void burst(Effects& effects, const HitEntry& hit, const std::vector<uint32_t>& palette, int count,
           double size) {
  const bool spread_only = hit.kill || hit.shot_speed == 0;
  const double back = hit.shot_angle + std::numbers::pi;
  // Sparks fly back against the shot. At a speed of 600 the base vector has length 1, to which the
  // jitter is added.
  const double base_x = std::cos(back) * hit.shot_speed / 600, base_y = std::sin(back) * hit.shot_speed / 600;
  const double len = double(palette.size());
  for (int k = 0; k < count; ++k) {
    const size_t pick = std::min(size_t(len * effects.random()), palette.size() - 1);
    const int32_t life = int32_t(100 * effects.random()) + 200;
    const double jx = effects.random() - 0.5, jy = effects.random() - 0.5;
    EffectParticle p = new_particle(0, hit.x, hit.y, size, palette[pick], life);
    p.z = 0.5;
    p.velocity_x = spread_only ? 0.008 * jx : 0.008 * (base_x + 0.4 * jx);
    p.velocity_y = spread_only ? 0.008 * jy : 0.008 * (base_y + 0.4 * jy);
    p.alpha = hit.alpha;
    effects.add(std::move(p));
  }
}

}  // namespace

void burst_hit_sparks(Effects& effects, const Sprites& sprites, const data::Definitions& defs) {
  // The list is emptied before the loop, so each hit bursts once.
  for (const HitEntry& hit : std::exchange(effects.hits, {})) {
    if (hit.object_type) {
      // This is a copy because splash_blood overwrites its entries.
      std::vector<uint32_t> palette = effects.sprite_colors(*hit.object_type, sprites, defs);
      if (palette.empty()) continue;
      splash_blood(effects, defs.object(*hit.object_type), palette);
      burst(effects, hit, palette, hit.kill ? 30 : 10, hit.size);
    } else if (const std::optional<uint16_t> type = defs.object_type(hit.text)) {
      // A hit without an object type is looked up by its text as an object's name; it gets three
      // sparks and no blood.
      const std::vector<uint32_t>& palette = effects.sprite_colors(*type, sprites, defs);
      if (!palette.empty()) burst(effects, hit, palette, 3, 100);
    }
  }
}

}  // namespace qlm::app
