#include "view/connected_mesh.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "base/numbers.hpp"
#include "data/object_def.hpp"
#include "gfx/lookups.hpp"
#include "world/random.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

using Tri = std::array<uint32_t, 3>;

// The four sides of a square in code order: byte 3 (−y), byte 2 (+x), byte 1 (+y), byte 0 (−x).
constexpr uint8_t kJoined = 1;

struct CodeRow {
  uint32_t code;
  ConnectedPiece piece;
};
constexpr std::array<CodeRow, 16> kCodes{{
    {0x02020202, {ConnectedShape::Dot, 0}},       {0x01020202, {ConnectedShape::ShortLine, 0}},
    {0x02010202, {ConnectedShape::ShortLine, 1}}, {0x02020102, {ConnectedShape::ShortLine, 2}},
    {0x02020201, {ConnectedShape::ShortLine, 3}}, {0x01010202, {ConnectedShape::L, 0}},
    {0x02010102, {ConnectedShape::L, 1}},         {0x02020101, {ConnectedShape::L, 2}},
    {0x01020201, {ConnectedShape::L, 3}},         {0x01020102, {ConnectedShape::Line, 0}},
    {0x02010201, {ConnectedShape::Line, 1}},      {0x01010201, {ConnectedShape::T, 0}},
    {0x01010102, {ConnectedShape::T, 1}},         {0x02010101, {ConnectedShape::T, 2}},
    {0x01020101, {ConnectedShape::T, 3}},         {0x01010101, {ConnectedShape::Cross, 0}},
}};
static_assert(kJoined == 1);

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }

// The affine map of a plane's texture that three outline corners fix, by their x and y.
struct PlanarUv {
  Vec3 p0, p1, p2;
  Uv uv0, uv1, uv2;

  Uv at(Vec3 p) const {
    const double ax = p1.x - p0.x, ay = p1.y - p0.y, bx = p2.x - p0.x, by = p2.y - p0.y;
    const double det = ax * by - ay * bx;
    const double dx = p.x - p0.x, dy = p.y - p0.y;
    const double alpha = (dx * by - dy * bx) / det;
    const double beta = (ax * dy - ay * dx) / det;
    return {uv0.u + alpha * (uv1.u - uv0.u) + beta * (uv2.u - uv0.u),
            uv0.v + alpha * (uv1.v - uv0.v) + beta * (uv2.v - uv0.v)};
  }
  // The point of the plane whose texture coordinate is `uv`.
  Vec3 point(Uv uv) const {
    const double au = uv1.u - uv0.u, av = uv1.v - uv0.v, bu = uv2.u - uv0.u, bv = uv2.v - uv0.v;
    const double det = au * bv - av * bu;
    const double du = uv.u - uv0.u, dv = uv.v - uv0.v;
    const double alpha = (du * bv - dv * bu) / det;
    const double beta = (au * dv - av * du) / det;
    return p0 + alpha * (p1 - p0) + beta * (p2 - p0);
  }
};

ConnectedFace quad_face(std::array<Vec3, 4> corners, std::array<Vec3, 3> defining, std::optional<Vec3> normal) {
  ConnectedFace face;
  face.corners.assign(corners.begin(), corners.end());
  face.corner_uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  face.triangles = {Tri{0, 1, 2}, Tri{2, 1, 3}};
  face.defining = defining;
  face.normal = normal;
  return face;
}

}  // namespace

std::optional<ConnectedPiece> connected_piece(int32_t code) {
  const uint32_t masked = static_cast<uint32_t>(code) & 0x0F0F0F0Fu;
  for (const CodeRow& row : kCodes) {
    if (row.code == masked) return row.piece;
  }
  return std::nullopt;
}

PieceIndents piece_indents(const data::ObjectDef& def) {
  const data::Element& e = def.element;
  return PieceIndents{0.5 - e.child_f64("BaseIndent", 0.0), 0.5 - e.child_f64("TopIndent", 0.25),
                      e.child_f64("Height", 1.0)};
}

// ---------------------------------------------------------------------------------------------
// Regular pieces.

namespace {

// A side from the top edge A → B down to the foot; C is the foot below A. A slanted end leans
// outwards so that the foot edge reaches the neighbouring side's foot.
void push_connected_side(std::vector<ConnectedFace>& faces, const PieceIndents& in, Vec3 a, Vec3 b, Vec3 c,
                         bool slant_start, bool slant_finish) {
  const double d = in.b - in.t;
  const double s1 = slant_start ? -d / (1 - d - (slant_finish ? d : 0)) : 0.0;
  double s2 = slant_finish ? -s1 : 0.0;
  if (slant_finish && s1 == 0 && c.x == -0.5) s2 = 0.34;
  const Vec3 foot_b = c + (1 + s2 - s1) * (b - a);
  faces.push_back(quad_face({a, b, c, foot_b}, {a, b, c}, std::nullopt));
}

// The two faces that fill the inner corner of an L, where the −y arm meets the +x arm.
void push_connected_inner(std::vector<ConnectedFace>& faces, const PieceIndents& in) {
  const double t = in.t, b = in.b, h = in.h;
  const Vec3 normal{1, -1, 0};
  const std::array<Vec3, 3> arm_y{Vec3{t, -t, h}, Vec3{t, -0.5, h}, Vec3{b, -b, 0}};
  const std::array<Vec3, 3> arm_x{Vec3{0.5, -t, h}, Vec3{t, -t, h}, Vec3{0.5, -b, 0}};
  std::array<Vec3, 4> corners_y{Vec3{t, -0.25, h}, Vec3{t, -0.5, h}, Vec3{b, -0.25, 0}, Vec3{b, -0.5, 0}};
  std::array<Vec3, 4> corners_x{Vec3{0.5, -t, h}, Vec3{0.25, -t, h}, Vec3{0.5, -b, 0}, Vec3{0.25, -b, 0}};
  // Placing the corners divides by 0.5 − t: without a top indent both faces shrink to A.
  if (0.5 - t == 0) {
    corners_y.fill(arm_y[0]);
    corners_x.fill(arm_x[0]);
  }
  faces.push_back(quad_face(corners_y, arm_y, normal));
  faces.push_back(quad_face(corners_x, arm_x, normal));
}

// A top quad of an outline whose texture follows the plane of its first, second and last corner.
void push_connected_top(std::vector<ConnectedFace>& faces, const PlanarUv& plane, std::array<Vec3, 4> quad) {
  ConnectedFace face;
  face.top = true;
  face.corners = {quad[0], quad[1], quad[3], quad[2]};
  for (const Vec3& p : face.corners) face.corner_uv.push_back(plane.at(p));
  face.triangles = {Tri{0, 1, 2}, Tri{2, 1, 3}};
  face.defining = {plane.p0, plane.p1, plane.p2};
  faces.push_back(std::move(face));
}

// One square of the whole top texture; the texture's transparent pixels give the outline.
void push_connected_square_top(std::vector<ConnectedFace>& faces, const PlanarUv& plane) {
  ConnectedFace face;
  face.top = true;
  face.corner_uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const Uv& uv : face.corner_uv) face.corners.push_back(plane.point(uv));
  face.triangles = {Tri{0, 1, 2}, Tri{2, 1, 3}};
  face.defining = {plane.p0, plane.p1, plane.p2};
  faces.push_back(std::move(face));
}

}  // namespace

std::vector<ConnectedFace> regular_faces(ConnectedShape shape, const PieceIndents& in) {
  const double t = in.t, b = in.b, h = in.h;
  auto at = [h](double x, double y) { return Vec3{x, y, h}; };
  auto foot = [](double x, double y) { return Vec3{x, y, 0}; };
  auto plane = [&](Vec3 p0, Vec3 p1, Vec3 p2, Uv uv0, Uv uv1, Uv uv2) { return PlanarUv{p0, p1, p2, uv0, uv1, uv2}; };
  std::vector<ConnectedFace> faces;
  switch (shape) {
    case ConnectedShape::Dot: {
      push_connected_side(faces, in, at(t, -t), at(-t, -t), foot(b, -b), true, true);
      push_connected_side(faces, in, at(t, t), at(t, -t), foot(b, b), true, true);
      push_connected_side(faces, in, at(-t, -t), at(-t, t), foot(-b, -b), true, true);
      push_connected_side(faces, in, at(-t, t), at(t, t), foot(-b, b), true, true);
      push_connected_top(faces, plane(at(-t, -t), at(t, -t), at(-t, t), {0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}),
                         {at(-t, -t), at(t, -t), at(t, t), at(-t, t)});
      break;
    }
    case ConnectedShape::ShortLine: {
      push_connected_side(faces, in, at(t, t), at(t, -0.5), foot(b, b), true, false);
      push_connected_side(faces, in, at(-t, -0.5), at(-t, t), foot(-b, -0.5), false, true);
      push_connected_side(faces, in, at(-t, t), at(t, t), foot(-b, b), true, true);
      push_connected_top(faces, plane(at(-t, -0.5), at(t, -0.5), at(-t, t), {0.25, 0}, {0.75, 0}, {0.25, 0.75}),
                         {at(-t, -0.5), at(t, -0.5), at(t, t), at(-t, t)});
      break;
    }
    case ConnectedShape::L: {
      push_connected_inner(faces, in);
      push_connected_side(faces, in, at(-t, t), at(0.5, t), foot(-b, b), true, false);
      push_connected_side(faces, in, at(-t, -0.5), at(-t, t), foot(-b, -0.5), false, true);
      const std::array<Vec3, 6> c{at(-t, -0.5), at(t, -0.5), at(t, -t), at(0.5, -t), at(0.5, t), at(-t, t)};
      const PlanarUv p = plane(c[0], c[1], c[5], {0.25, 0}, {0.75, 0}, {0.25, 0.75});
      push_connected_top(faces, p, {c[0], c[1], c[2], c[5]});
      push_connected_top(faces, p, {c[2], c[3], c[4], c[5]});
      break;
    }
    case ConnectedShape::Line: {
      push_connected_side(faces, in, at(t, 0.5), at(t, -0.5), foot(b, 0.5), false, false);
      push_connected_side(faces, in, at(-t, -0.5), at(-t, 0.5), foot(-b, -0.5), false, false);
      push_connected_top(faces, plane(at(-t, -0.5), at(t, -0.5), at(-t, 0.5), {0.25, 0}, {0.75, 0}, {0.25, 1}),
                         {at(-t, -0.5), at(t, -0.5), at(t, 0.5), at(-t, 0.5)});
      break;
    }
    case ConnectedShape::T: {
      push_connected_side(faces, in, at(-0.5, t), at(0.5, t), foot(-0.5, b), false, false);
      push_connected_square_top(faces,
                                plane(at(-t, -0.5), at(t, -0.5), at(-t, -t), {0.25, 0}, {0.75, 0}, {0.25, 0.25}));
      break;
    }
    case ConnectedShape::Cross: {
      push_connected_square_top(faces,
                                plane(at(-t, -0.5), at(t, -0.5), at(-t, -t), {0.25, 0}, {0.75, 0}, {0.25, 0.25}));
      break;
    }
  }
  return faces;
}

// ---------------------------------------------------------------------------------------------
// Cave rocks.

RockEdge rock_edge(int32_t x, int32_t y) {
  using base::wrap_mul;
  const int32_t e = (wrap_mul(x, 1259) ^ wrap_mul(y, 2957)) % 35 + 15;
  const int32_t f = (wrap_mul(x, 2179) ^ wrap_mul(y, 1237)) % 35 + 3;
  return RockEdge{e / 100.0, f / 100.0};
}

namespace {

std::span<const Uv> rock_uv_table(size_t n) {
  static constexpr std::array<Uv, 3> k3{{{0, 0}, {0, 1}, {1, 1}}};
  static constexpr std::array<Uv, 4> k4{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  static constexpr std::array<Uv, 5> k5{{{0.2, 0}, {0.8, 0}, {1, 0.2}, {1, 0.8}, {0, 0.8}}};
  static constexpr std::array<Uv, 6> k6{{{0, 0}, {0.2, 0}, {1, 0.2}, {1, 0.8}, {0, 0.8}, {0, 0.2}}};
  static constexpr std::array<Uv, 8> k8{{{0, 0}, {0.2, 0}, {1, 0.2}, {1, 0.8}, {0.8, 1}, {0.2, 1}, {0, 0.8}, {0, 0.2}}};
  switch (n) {
    case 3: return k3;
    case 4: return k4;
    case 5: return k5;
    case 6: return k6;
    case 8: return k8;
    default: return {};
  }
}

// One planar face over the indexed corners, fanned from the first.
void push_connected_polygon(std::vector<ConnectedFace>& faces, std::optional<Vec3> normal,
                            const std::vector<Vec3>& corners, std::span<const uint32_t> indices) {
  const std::span<const Uv> table = rock_uv_table(corners.size());
  ConnectedFace face;
  face.uv_mode = UvMode::Planar;
  face.normal = normal;
  for (uint32_t i : indices) face.corners.push_back(corners[i]);
  for (uint32_t j = 1; j + 1 < indices.size(); ++j) face.triangles.push_back(Tri{0, j, j + 1});
  const uint32_t first = indices.front(), second = indices[1], last = indices.back();
  if (!table.empty()) face.reference_uv = {table[first], table[second], table[last]};
  face.defining = {corners[first], corners[second], corners[last]};
  faces.push_back(std::move(face));
}

}  // namespace

void emit_connected_face(std::vector<ConnectedFace>& faces, std::optional<Vec3> normal,
                         const std::vector<Vec3>& corners, uint32_t& random_state) {
  if (corners.size() == 4) {
    if (world::xorshift_draw(random_state) < 0.5) {
      push_connected_polygon(faces, normal, corners, std::array<uint32_t, 3>{0, 1, 3});
      push_connected_polygon(faces, normal, corners, std::array<uint32_t, 3>{1, 2, 3});
    } else {
      push_connected_polygon(faces, normal, corners, std::array<uint32_t, 3>{0, 2, 3});
      push_connected_polygon(faces, normal, corners, std::array<uint32_t, 3>{0, 1, 2});
    }
    return;
  }
  std::vector<uint32_t> all(corners.size());
  for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
  if (all.size() >= 3) push_connected_polygon(faces, normal, corners, all);
}

std::vector<ConnectedFace> rock_faces(ConnectedPiece piece, uint32_t id, int32_t sx, int32_t sy) {
  uint32_t state = (id * 0x9E3779B9u) | 1u;
  auto r = [&state] { return world::xorshift_draw(state); };

  // Base edge k (−y, +x, +y, −x) lies on world edge k + q; each world edge takes the values of
  // the square on its +x or +y side, so both rocks along a joined edge agree.
  std::array<RockEdge, 4> edge{};
  for (uint32_t k = 0; k < 4; ++k) {
    switch ((k + piece.quarter_turns) % 4) {
      case 1: edge[k] = rock_edge(base::wrap_add(sx, 1), sy); break;
      case 2: edge[k] = rock_edge(sx, base::wrap_add(sy, 1)); break;
      default: edge[k] = rock_edge(sx, sy); break;
    }
  }
  const double e1 = edge[0].foot, f1 = edge[0].top, e2 = edge[1].foot, f2 = edge[1].top;
  const double e3 = edge[2].foot, f3 = edge[2].top, e4 = edge[3].foot, f4 = edge[3].top;

  std::vector<ConnectedFace> faces;
  auto face = [&](std::vector<Vec3> corners, std::optional<Vec3> normal = std::nullopt) {
    emit_connected_face(faces, normal, corners, state);
  };
  switch (piece.shape) {
    case ConnectedShape::Dot: {
      const double a1 = r(), a2 = r(), a3 = r(), a4 = r(), a5 = r(), a6 = r(), a7 = r(), a8 = r(), a9 = r(), a10 = r();
      const Vec3 p0{-0.25 - 0.25 * a1, -0.25 - 0.25 * a2, 0}, p1{0.25 + 0.25 * a3, -0.25 - 0.25 * a4, 0};
      const Vec3 p2{0.25 + 0.25 * a5, 0.25 + 0.25 * a6, 0}, p3{-0.25 - 0.25 * a7, 0.25 + 0.25 * a8, 0};
      const Vec3 q{-0.25 + 0.5 * a9, -0.25 + 0.5 * a10, 1.0};
      face({q, p0, p1});
      face({q, p1, p2});
      face({q, p2, p3});
      face({q, p3, p0});
      break;
    }
    case ConnectedShape::ShortLine: {
      const double a1 = r(), a2 = r(), a3 = r(), a4 = r(), a5 = r(), a6 = r(), a7 = r(), a8 = r();
      const Vec3 f2p{0.25 + 0.25 * a1, 0.25 + 0.25 * a2, 0}, f1p{-0.25 - 0.25 * a3, 0.25 + 0.25 * a4, 0};
      const Vec3 s2{0.25 * a5, 0.25 * a6, 0.5}, s1{-0.25 * a7, 0.25 * a8, 0.5};
      face({{-f1, -0.5, 1}, s1, f1p, {-e1, -0.5, 0}});
      face({s1, s2, f2p, f1p});
      face({s2, {f1, -0.5, 1}, {e1, -0.5, 0}, f2p});
      face({{-f1, -0.5, 1}, {f1, -0.5, 1}, s2, s1});
      break;
    }
    case ConnectedShape::L: {
      const double a1 = r(), a2 = r(), a3 = r(), a4 = r();
      const Vec3 g{-0.25 * a1, 0.25 * a2, 0}, m{0.25 * a3, -0.25 * a4, 1.0};
      face({{-f1, -0.5, 1}, m, g, {-e1, -0.5, 0}});
      face({m, {0.5, f2, 1}, {0.5, e2, 0}, g});
      face({{0.5, -f2, 1}, {f1, -0.5, 1}, {e1, -0.5, 0}, {0.5, -e2, 0}}, Vec3{1, -1, 0});
      face({{-f1, -0.5, 1}, {f1, -0.5, 1}, {0.5, -f2, 1}, {0.5, f2, 1}, m});
      break;
    }
    case ConnectedShape::Line: {
      face({{-f1, -0.5, 1}, {-f3, 0.5, 1}, {-e3, 0.5, 0}, {-e1, -0.5, 0}}, Vec3{-1, 0, 0});
      face({{f3, 0.5, 1}, {f1, -0.5, 1}, {e1, -0.5, 0}, {e3, 0.5, 0}}, Vec3{1, 0, 0});
      face({{-f1, -0.5, 1}, {f1, -0.5, 1}, {f3, 0.5, 1}, {-f3, 0.5, 1}});
      break;
    }
    case ConnectedShape::T: {
      face({{0.5, -f2, 1}, {f1, -0.5, 1}, {e1, -0.5, 0}, {0.5, -e2, 0}}, Vec3{1, -1, 0});
      face({{-0.5, f4, 1}, {0.5, f2, 1}, {0.5, e2, 0}, {-0.5, e4, 0}});
      face({{-f1, -0.5, 1}, {-0.5, -f4, 1}, {-0.5, -e4, 0}, {-e1, -0.5, 0}}, Vec3{-1, -1, 0});
      face({{-f1, -0.5, 1}, {f1, -0.5, 1}, {0.5, -f2, 1}, {0.5, f2, 1}, {-0.5, f4, 1}, {-0.5, -f4, 1}});
      break;
    }
    case ConnectedShape::Cross: {
      face({{0.5, -f2, 1}, {f1, -0.5, 1}, {e1, -0.5, 0}, {0.5, -e2, 0}}, Vec3{1, -1, 0});
      face({{f3, 0.5, 1}, {0.5, f2, 1}, {0.5, e2, 0}, {e3, 0.5, 0}}, Vec3{1, 1, 0});
      face({{-0.5, f4, 1}, {-f3, 0.5, 1}, {-e3, 0.5, 0}, {-0.5, e4, 0}}, Vec3{-1, 1, 0});
      face({{-f1, -0.5, 1}, {-0.5, -f4, 1}, {-0.5, -e4, 0}, {-e1, -0.5, 0}}, Vec3{-1, -1, 0});
      face({{-f1, -0.5, 1},
            {f1, -0.5, 1},
            {0.5, -f2, 1},
            {0.5, f2, 1},
            {f3, 0.5, 1},
            {-f3, 0.5, 1},
            {-0.5, f4, 1},
            {-0.5, -f4, 1}});
      break;
    }
  }
  return faces;
}

// ---------------------------------------------------------------------------------------------
// The whole mesh and its cache.

namespace {

constexpr std::array<std::string_view, 6> kTopTextureChild{"DotTexture", "ShortLineTexture", "LTexture",
                                                           "LineTexture", "TTexture",         "CrossTexture"};

std::optional<render::SpriteRect> atlas_rect_of(const Sprites& sprites, std::optional<SheetRegion> region) {
  if (!region) return std::nullopt;
  return sheet_atlas_rect(sprites.sheets, *region);
}

}  // namespace

MeshDrawForm mesh_draw_form(const std::vector<ConnectedFace>& faces) {
  MeshDrawForm form;
  // Equal to the bit, so that a shared point projects exactly as each copy of it would.
  auto point_index = [&form](const Vec3& p) {
    const auto at = std::find_if(form.points.begin(), form.points.end(),
                                 [&p](const Vec3& q) { return std::memcmp(&p, &q, sizeof(Vec3)) == 0; });
    if (at != form.points.end()) return static_cast<uint32_t>(at - form.points.begin());
    form.points.push_back(p);
    return static_cast<uint32_t>(form.points.size() - 1);
  };
  for (const ConnectedFace& face : faces) {
    MeshDrawFace drawn;
    for (size_t k = 0; k < 3; ++k) drawn.defining[k] = point_index(face.defining[k]);
    drawn.first_corner = static_cast<uint32_t>(form.corners.size());
    drawn.corner_count = static_cast<uint32_t>(face.corners.size());
    for (const Vec3& c : face.corners) form.corners.push_back(point_index(c));
    drawn.first_triangle = static_cast<uint32_t>(form.triangles.size());
    drawn.triangle_count = static_cast<uint32_t>(face.triangles.size());
    form.triangles.insert(form.triangles.end(), face.triangles.begin(), face.triangles.end());
    drawn.first_uv = static_cast<uint32_t>(form.corner_uv.size());
    drawn.uv_count = static_cast<uint32_t>(face.corner_uv.size());
    form.corner_uv.insert(form.corner_uv.end(), face.corner_uv.begin(), face.corner_uv.end());
    drawn.uv_mode = face.uv_mode;
    drawn.top = face.top;
    drawn.normal = face.normal;
    drawn.reference_uv = face.reference_uv;
    form.faces.push_back(drawn);
  }
  return form;
}

std::shared_ptr<const ConnectedMesh> build_connected_mesh(const Sprites& sprites, const world::WorldObject& object,
                                                          const data::ObjectDef& def, int32_t code) {
  const std::optional<ConnectedPiece> piece = connected_piece(code);
  if (!piece) return nullptr;
  auto mesh = std::make_shared<ConnectedMesh>();
  mesh->quarter_turns = piece->quarter_turns;
  mesh->side = atlas_rect_of(sprites, texture_region(sprites, def.texture, static_cast<int32_t>(object.id)));
  if (def.object_class == data::ObjectClass::CaveWall) {
    mesh->faces = rock_faces(*piece, object.id, world::square_of(object.x), world::square_of(object.y));
  } else {
    mesh->faces = regular_faces(piece->shape, piece_indents(def));
  }
  mesh->draw = mesh_draw_form(mesh->faces);
  mesh->top = mesh->side;
  if (const data::Element* child = def.element.child(kTopTextureChild[static_cast<size_t>(piece->shape)])) {
    const int32_t index = child->child_int("Index", 0);
    if (const auto file = child->child_text("File"); file && index >= 0) {
      if (auto top = atlas_rect_of(sprites, image_set_cell_region(sprites, *file, static_cast<uint32_t>(index)))) {
        mesh->top = top;
      }
    }
  }
  return mesh;
}

size_t SharedMeshKeyHash::operator()(const SharedMeshKey& k) const {
  uint64_t v = uint64_t{k.type} << 32 | static_cast<uint32_t>(k.code);
  if (k.side) {
    v ^= (uint64_t{k.side->page} << 48 | uint64_t{k.side->x} << 32 | uint64_t{k.side->y} << 16 | k.side->w) * 31;
  }
  return std::hash<uint64_t>{}(v);
}

size_t ConnectedMeshCache::slot_of(uint32_t id) const {
  const size_t mask = slots_.size() - 1;
  size_t at = (id * 0x9E3779B1u) & mask;
  while (slots_[at].filled && slots_[at].id != id) at = (at + 1) & mask;
  return at;
}

const ConnectedMeshEntry* ConnectedMeshCache::find(uint32_t id) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[slot_of(id)];
  return slot.filled ? &slot.entry : nullptr;
}

ConnectedMeshEntry& ConnectedMeshCache::insert(uint32_t id) {
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(64, 2 * slots_.size())));
    for (Slot& slot : old) {
      if (slot.filled) slots_[slot_of(slot.id)] = std::move(slot);
    }
  }
  Slot& slot = slots_[slot_of(id)];
  if (!slot.filled) {
    slot.id = id;
    slot.filled = true;
    ++used_;
  }
  return slot.entry;
}

void ConnectedMeshCache::clear() {
  slots_.clear();
  used_ = 0;
  shared.clear();
}

const ConnectedMesh* ConnectedMeshCache::mesh_for(const Sprites& sprites, const world::WorldObject& object,
                                                  const data::ObjectDef& def, int32_t code) {
  const ConnectedMeshEntry* found = find(object.id);
  if (found && found->code == code && found->type == object.type) return found->mesh.get();
  std::shared_ptr<const ConnectedMesh> mesh;
  if (def.object_class == data::ObjectClass::CaveWall) {
    mesh = build_connected_mesh(sprites, object, def, code);  // each rock is shaped by its id and square
  } else if (connected_piece(code)) {
    const auto side = texture_region(sprites, def.texture, static_cast<int32_t>(object.id));
    const SharedMeshKey key{object.type, code, atlas_rect_of(sprites, side)};
    std::shared_ptr<const ConnectedMesh>& alike = shared[key];
    if (!alike) alike = build_connected_mesh(sprites, object, def, code);
    mesh = alike;
  }
  if (!mesh) return nullptr;
  ConnectedMeshEntry& entry = insert(object.id);
  entry = ConnectedMeshEntry{code, object.type, std::move(mesh)};
  return entry.mesh.get();
}

}  // namespace qlm::app
