// Merchants advertise what the server says of them in balloons: new, leaving soon, few left, or a
// discount, one label at a time.

#include <fmt/format.h>

#include <limits>

#include "base/numbers.hpp"
#include "frame/effects_phase.hpp"

namespace qlm::app {
namespace {

// A label stays for 3000 ms of each 5000 ms turn, which leaves 2000 ms without a balloon before
// the next one.
constexpr int32_t kSwitchMs = 5000;
constexpr int32_t kShownMs = 3000;

MerchantLabel warning(std::string text) { return {std::move(text), 0x5B2626, 0xFC8642, 0xFC8642}; }

}  // namespace

// Gives at most three labels, in the fixed order minutes, count, discount; a stat that is absent
// adds none. Minutes 3, count 2 and discount 10 give "Going in 3 mins!", "2 left!" and "10% off!".
std::vector<MerchantLabel> merchant_labels(const world::WorldObject& merchant) {
  std::vector<MerchantLabel> labels;
  if (const std::optional<int32_t> minutes = merchant.stat_int(world::stat::kMerchandiseMinutes)) {
    const int32_t v = *minutes;
    // The largest int32 marks new merchandise and is no real time. Negative values and those from
    // 6 up to that marker give no label.
    if (v == std::numeric_limits<int32_t>::max())
      labels.push_back({"New!", 0xE6E6E6, 0xFFFFFF, 0x5A8025});
    else if (v == 0)
      labels.push_back(warning("Going soon!"));
    else if (v == 1)
      labels.push_back(warning("Going in 1 min!"));
    else if (v >= 2 && v <= 5)
      labels.push_back(warning(fmt::format("Going in {} mins!", v)));
  }
  if (const std::optional<int32_t> left = merchant.stat_int(world::stat::kMerchandiseCount);
      left && (*left == 1 || *left == 2)) {
    labels.push_back(warning(fmt::format("{} left!", *left)));
  }
  if (const std::optional<int32_t> discount = merchant.stat_int(world::stat::kMerchandiseDiscount);
      discount && *discount >= 1) {
    labels.push_back({fmt::format("{}% off!", *discount), 0x608033, 0xFFFF8F, 0xFFFF8F});
  }
  return labels;
}

// Needs game.world to be set, as it is read without a test. The turn of each merchant is kept in
// game.label_cycles under its object id.
void show_merchant_labels(Game& game, const data::Definitions& defs, int32_t now) {
  for (const auto& [id, object] : game.world->objects) {
    const data::ObjectDef* def = defs.object(object.type);
    if (!def || def->object_class != data::ObjectClass::Merchant) continue;
    const std::vector<MerchantLabel> labels = merchant_labels(object);
    if (labels.empty()) continue;
    // A new entry is dated 5000 ms back, so its first label shows in this very call. The index
    // moves on before use: with three labels the order is 1, 2, 0, and with one it stays 0.
    auto [cycle, added] = game.label_cycles.try_emplace(id, LabelCycle{base::wrap_sub(now, kSwitchMs), 0});
    LabelCycle& turn = cycle->second;
    if (base::wrap_sub(now, turn.last_switch) < kSwitchMs) continue;
    // The labels are rebuilt on each call and may have become fewer, so the modulo also brings an
    // old index into range: after index 2, a single label gives 3 % 1 = 0. The list is not empty
    // here.
    turn.index = (turn.index + 1) % labels.size();
    turn.last_switch = now;
    const MerchantLabel& label = labels[turn.index];
    const auto object_id = static_cast<int32_t>(id);
    // The merchant's earlier balloons go first, so that it never shows two at a time.
    std::erase_if(game.speech,
                  [object_id](const SpeechBalloon& balloon) { return balloon.object == object_id; });
    game.speech.push_back(
        SpeechBalloon{label.text, object_id, label.fill, label.rim, label.text_colour, now, kShownMs});
  }
}

}  // namespace qlm::app
