// Movement of the player and of the other objects, collision with the map, and the animations
// of objects whose definitions have them.

#include <algorithm>
#include <cmath>

#include "base/numbers.hpp"
#include "world/world.hpp"

namespace qlm::world {

using base::sat_i32;

namespace {

// Speed constants as the rules write them: base speed plus stat / 75 of the span up to the top.
constexpr double kBaseSpeed = 0.004;
constexpr double kSpeedSpan = 0.0096 - 0.004;
constexpr double kSpeedyFactor = 1.35;
constexpr int32_t kMaxSinkLevel = 18;
// Less than half a square, so one sub-step crosses at most one half-square line per axis, and
// stop_short has a single line to find.
constexpr double kSubStep = 0.4;  // the longest step tested against the map at once

// A start on a line counts as crossing as soon as it moves, because leaving the line is what
// brings a neighbour into can_move's tests. From 5.5 to 5.6 both doubled values give 11, so the
// comparison alone would miss it.
bool crosses(double from, double to) {
  if (std::fmod(from, 0.5) == 0) return to != from;
  return sat_i32(2 * from) != sat_i32(2 * to);
}

// Where a move crossing a half-square line stops: just short of it when the line is the edge of
// the next square, on it otherwise.
double stop_short(double from, double to) {
  const double line = sat_i32(2 * std::max(from, to)) * 0.5;
  if (sat_i32(line) > sat_i32(from)) return std::max(line - 0.01, std::min(from, line - 0.001));
  return line;
}

// The wait until an animation's next start: its period, spread by its jitter over the draw r.
int32_t jittered_period(const data::AnimationDef& a, double r) {
  if (a.period_jitter == 0) return a.period;
  // Runs from period - jitter to period + jitter: 1000 with a jitter of 200 and r = 0.25 gives
  // 900. Working in doubles keeps the doubled jitter from overflowing.
  const double v = a.period_jitter * 2.0 * r + (double(a.period) - a.period_jitter);
  return std::isfinite(v) ? sat_i32(v) : 0;
}

}  // namespace

// Answers for a neighbour being touched, not entered: NoWalk ground does not count, which lets the
// player stand at 6.99 beside water in square 7.
bool World::is_blocked(double x, double y, const data::Definitions& defs) const {
  const int32_t sx = square_of(x), sy = square_of(y);
  if (ground_at(sx, sy) == kUnknownGround) return true;
  const WorldObject* occupant = object_at(sx, sy);
  if (!occupant) return false;
  const data::ObjectDef* def = defs.object(occupant->type);
  return def && def->full_occupy;
}

// Tests the target in two stages: the square entered, if it is a new one, then the neighbours the
// position leans towards. A move within one square skips the first stage, so the ground already
// stood on never holds the mover.
bool World::can_move(double x0, double y0, double x1, double y1, const data::Definitions& defs) const {
  const int32_t sx0 = square_of(x0), sy0 = square_of(y0);
  const int32_t sx1 = square_of(x1), sy1 = square_of(y1);
  const bool same_square = sx0 == sx1 && sy0 == sy1;
  if ((x1 < 0 || y1 < 0 || x1 >= width) && !same_square) return false;
  if (!same_square) {
    if (y1 >= height) return false;
    const data::GroundDef* ground = defs.ground(ground_at(sx1, sy1));
    const bool walkable = ground && !ground->no_walk;
    if (!walkable) return false;
    if (const WorldObject* occupant = object_at(sx1, sy1)) {
      const data::ObjectDef* def = defs.object(occupant->type);
      if (def && def->occupy_square) return false;
    }
  }
  // Which neighbour the position leans towards: 8.3 gives -1, 8.7 gives 1, and the exact middle
  // gives 0 and touches none.
  const auto side = [](double v) {
    const double f = v - std::trunc(v);
    return f < 0.5 ? -1 : f > 0.5 ? 1 : 0;
  };
  const int sx = side(x1), sy = side(y1);
  if (sx != 0 && is_blocked(x1 + sx, y1, defs)) return false;
  if (sy != 0 && is_blocked(x1, y1 + sy, defs)) return false;
  if (sx != 0 && sy != 0 && is_blocked(x1 + sx, y1 + sy, defs)) return false;
  return true;
}

std::pair<double, double> World::resolve_move(double x0, double y0, double x1, double y1,
                                              const data::Definitions& defs) const {
  const bool cross_x = crosses(x0, x1), cross_y = crosses(y0, y1);
  // Neither the square nor the sides can_move looks at have changed, so the move is taken
  // untested, even amid unknown ground.
  if (!cross_x && !cross_y) return {x1, y1};
  if (can_move(x0, y0, x1, y1, defs)) return {x1, y1};
  const double cx = cross_x ? stop_short(x0, x1) : x1;
  const double cy = cross_y ? stop_short(y0, y1) : y1;
  if (!cross_y) return {cx, y1};
  if (!cross_x) return {x1, cy};
  // How far each axis would overshoot its stop; the larger one keeps its full step in the first
  // try. From (6.95, 6.95) to (7.05, 7.02) the overshoots are 0.06 and 0.03, so (7.05, 6.99) is
  // tried before (6.99, 7.02).
  const double ex = x0 < x1 ? x1 - cx : cx - x1;
  const double ey = y0 < y1 ? y1 - cy : cy - y1;
  const std::pair<double, double> slide_y{x1, cy}, slide_x{cx, y1};
  const auto& first = ex > ey ? slide_y : slide_x;
  const auto& second = ex > ey ? slide_x : slide_y;
  if (can_move(x0, y0, first.first, first.second, defs)) return first;
  if (can_move(x0, y0, second.first, second.second, defs)) return second;
  return {cx, cy};
}

void World::update_ground_speed(const data::Definitions& defs) {
  double factor = 1.0;
  int32_t level = 0;
  const WorldObject* me = player();
  if (const data::GroundDef* ground = me ? known_ground(me->x, me->y, defs) : nullptr) {
    factor = ground->speed;
    if (ground->sinking) {
      // Each call sinks one level, so the pace of sinking follows how often this is called. With a
      // speed of 1, level 9 gives 0.9 * 0.5 + 0.1 = 0.55 and level 18 the floor of 0.1.
      level = std::min(sink_level + 1, kMaxSinkLevel);
      factor = (ground->speed - 0.1) * (1.0 - double(level) / kMaxSinkLevel) + 0.1;
    }
  }
  sink_level = level;
  ground_speed_factor = factor;
}

void World::animate(WorldObject& object, const std::vector<data::AnimationDef>& animations, int32_t now) {
  ObjectAnimation& state = object.animation;
  if (state.next_starts.size() != animations.size()) {
    state.next_starts.clear();
    for (const data::AnimationDef& a : animations) {
      if (a.sync && a.period > 0) {
        // The last multiple of the period, 2000 for now = 2500 and a period of 1000, so objects
        // first seen at different times share one rhythm.
        state.next_starts.push_back(base::wrap_sub(now, now % a.period));
        continue;
      }
      const double r1 = xorshift_draw(animation_random_state);
      const int32_t v = jittered_period(a, r1);
      const double r2 = xorshift_draw(animation_random_state);
      state.next_starts.push_back(base::wrap_add(base::wrap_add(now, v), sat_i32(200 * r2)));
    }
  }
  // With sane periods an animation starts at most once per frame, as its next start moves past
  // now. A negative period keeps the next start in the past: such an animation, running straight
  // through its frames, would start again forever, so it too starts only once per frame.
  std::vector<bool> started_this_frame;
  for (;;) {
    if (state.playing) {
      ObjectAnimation::Playing& playing = *state.playing;
      const auto& frames = animations[playing.animation].frames;
      int32_t m = playing.frame_start;
      for (size_t f = playing.frame; f < frames.size(); ++f) {
        if (base::wrap_sub(now, m) <= frames[f].time) {
          playing.frame = f;
          playing.frame_start = m;
          state.shown = true;
          state.shown_animation = playing.animation;
          state.shown_frame = f;
          return;
        }
        m = base::wrap_add(m, frames[f].time);
      }
      state.playing.reset();
    }
    bool started = false;
    for (size_t l = 0; l < animations.size() && !started; ++l) {
      const data::AnimationDef& a = animations[l];
      const int32_t m = state.next_starts[l];
      if (!(m < now) || (!started_this_frame.empty() && started_this_frame[l])) continue;
      if (a.sync && a.period > 0) {
        state.next_starts[l] = base::wrap_sub(base::wrap_add(now, a.period), now % a.period);
      } else {
        const double r = xorshift_draw(animation_random_state);
        // Counted from now, so starts missed during a long gap are not made up. It is set before
        // the probability draw, so a failed draw also waits out a period.
        state.next_starts[l] = base::wrap_add(now, jittered_period(a, r));
      }
      if (a.frames.empty()) continue;
      if (a.prob == 1.0 || xorshift_draw(animation_random_state) <= a.prob) {
        // Starts at its due time m, not at now; the next turn of the loop finds the frame that
        // time has reached.
        state.playing = ObjectAnimation::Playing{l, 0, m};
        started = true;
        if (started_this_frame.empty()) started_this_frame.assign(animations.size(), false);
        started_this_frame[l] = true;
      }
    }
    if (!started) {
      state.shown = false;
      return;
    }
  }
}

std::optional<std::pair<double, double>> World::update(int32_t now, int32_t step, const WalkInput& input,
                                                       const data::Definitions& defs) {
  // One walk animates each object and moves it: an animation reads only its own object (and the
  // world's draws, still taken in id order), so the moves need not wait for all of them.
  last_update_time = now;
  for (auto& [id, object] : objects) {
    const data::ObjectDef* def = defs.object(object.type);
    if (def && !def->animations.empty()) animate(object, def->animations, now);
    if (player_id && id == *player_id) continue;
    object.moving = now < object.moving_until ? 1 : 0;
    if (object.velocity_x == 0 && object.velocity_y == 0) continue;
    const double elapsed = std::max(0, base::wrap_sub(now, object.status_time));
    double nx, ny;
    // Past the glide's end the object lands exactly on its target, and the zero velocity ends the
    // work for later calls.
    if (elapsed >= object.glide_duration) {
      object.velocity_x = object.velocity_y = 0;
      nx = object.target_x;
      ny = object.target_y;
    } else {
      object.facing = std::atan2(object.velocity_y, object.velocity_x);
      nx = object.start_x + object.velocity_x * elapsed;
      ny = object.start_y + object.velocity_y * elapsed;
    }
    move_object(id, nx, ny, defs);
  }

  WorldObject* me = player();
  if (!me) return std::nullopt;
  const uint64_t c = me->conditions();
  // Comes before the belt and the facing, so a paused player is neither pushed nor turned.
  if (has_condition(c, ConditionEffect::Paused)) return std::nullopt;

  double ix = input.x, iy = input.y;
  if (has_condition(c, ConditionEffect::Confused)) {
    const double t = ix;
    ix = -iy;
    iy = -t;
  }
  double base_speed = kBaseSpeed;
  if (!has_condition(c, ConditionEffect::Slowed)) {
    base_speed = kBaseSpeed + me->stat_int(stat::kSpeed).value_or(0) / 75.0 * kSpeedSpan;
    if (has_condition(c, ConditionEffect::Speedy) || has_condition(c, ConditionEffect::NinjaSpeedy)) {
      base_speed *= kSpeedyFactor;
    }
  }
  const double w = ground_speed_factor * base_speed;

  double mx = 0, my = 0;
  if (ix != 0 || iy != 0) {
    // Only the input's direction is kept, so a diagonal is no faster and a weak input no slower.
    const double a = std::atan2(iy, ix) + input.camera_angle;
    mx = std::cos(a) * w;
    my = std::sin(a) * w;
  }
  if (const data::GroundDef* ground = known_ground(me->x, me->y, defs); ground && ground->push) {
    mx -= ground->animate.dx / 1000;
    my -= ground->animate.dy / 1000;
  }
  if (mx == 0 && my == 0) {
    me->moving = 0;
    return std::nullopt;
  }

  const double old_x = me->x, old_y = me->y;
  double new_x = old_x, new_y = old_y;
  // These two hold the position only: moving, speed and facing are still set below.
  if (!has_condition(c, ConditionEffect::Petrify) && !has_condition(c, ConditionEffect::Paralyzed)) {
    const double dx = step * mx, dy = step * my;
    if (std::fabs(dx) < kSubStep && std::fabs(dy) < kSubStep) {
      std::tie(new_x, new_y) = resolve_move(old_x, old_y, old_x + dx, old_y + dy, defs);
    } else {
      // The share of the move that takes the longer axis 0.4: a move of 1 goes in shares of 0.4,
      // 0.4 and 0.2. Each starts where the last was resolved, so a slide along a wall carries on.
      const double j = kSubStep / std::max(std::fabs(dx), std::fabs(dy));
      double s = 0;
      for (;;) {
        const bool last = j + s >= 1;
        const double f = last ? 1 - s : j;
        std::tie(new_x, new_y) = resolve_move(new_x, new_y, new_x + dx * f, new_y + dy * f, defs);
        if (last) break;
        s += f;
      }
    }
  }
  me->moving = 1;
  me->speed = w;
  if (ix != 0 || iy != 0) me->facing = std::atan2(my, mx);
  if ((new_x != old_x || new_y != old_y) && move_object(me->id, new_x, new_y, defs)) {
    return std::pair{new_x, new_y};
  }
  return std::nullopt;
}

}  // namespace qlm::world
