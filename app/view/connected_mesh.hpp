#pragma once
// Walls that join their neighbours, as small solid meshes: which shape and quarter turn a
// neighbour code names, the faces of the regular prisms and of the jittered cave rocks, and the
// per-map cache of built meshes (kept in the ground tile cache). Geometry only; the object pass rotates, shades and draws them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "render/frame_lists.hpp"

namespace qlm::data {
struct ObjectDef;
}
namespace qlm::world {
struct WorldObject;
}

namespace qlm::app {

struct Sprites;

enum class ConnectedShape : uint8_t { Dot = 0, ShortLine = 1, L = 2, Line = 3, T = 4, Cross = 5 };

struct ConnectedPiece {
  ConnectedShape shape = ConnectedShape::Dot;
  uint32_t quarter_turns = 0;
  friend bool operator==(const ConnectedPiece&, const ConnectedPiece&) = default;
};

// The neighbour code (stat 41): masked with 0x0F0F0F0F, each byte 1 (joined) or 2 (open), the
// most significant byte the −y side, then +x, +y, −x. None for any other value.
std::optional<ConnectedPiece> connected_piece(int32_t code);

struct Vec3 {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};
struct Uv {
  double u = 0, v = 0;
  friend bool operator==(const Uv&, const Uv&) = default;
};

enum class UvMode : uint8_t { PerCorner = 0, Planar = 1 };

// One planar polygon of a mesh, in the object's own coordinates (square centre at the origin).
struct ConnectedFace {
  UvMode uv_mode = UvMode::PerCorner;
  std::array<Uv, 3> reference_uv{};     // Planar: the first, second and last corner's
  std::optional<Vec3> normal;           // replaces the geometric normal for shading
  std::vector<Vec3> corners;
  std::vector<Uv> corner_uv;            // PerCorner only
  std::vector<std::array<uint32_t, 3>> triangles;
  std::array<Vec3, 3> defining{};       // the face's plane and winding
  bool top = false;                     // drawn with the top texture
  friend bool operator==(const ConnectedFace&, const ConnectedFace&) = default;
};

// The faces as the object pass draws them: every distinct point of the mesh once, so that a frame
// turns and projects each point once, and the faces as indices into the points, all in a few
// contiguous lists.
struct MeshDrawFace {
  std::array<uint32_t, 3> defining{};  // points
  uint32_t first_corner = 0, corner_count = 0;      // in corners
  uint32_t first_triangle = 0, triangle_count = 0;  // in triangles
  uint32_t first_uv = 0, uv_count = 0;              // in corner_uv (PerCorner)
  UvMode uv_mode = UvMode::PerCorner;
  bool top = false;
  std::optional<Vec3> normal;
  std::array<Uv, 3> reference_uv{};
};
struct MeshDrawForm {
  std::vector<Vec3> points;
  std::vector<uint32_t> corners;                   // points
  std::vector<std::array<uint32_t, 3>> triangles;  // corners of their face
  std::vector<Uv> corner_uv;
  std::vector<MeshDrawFace> faces;
};
MeshDrawForm mesh_draw_form(const std::vector<ConnectedFace>& faces);

struct ConnectedMesh {
  std::vector<ConnectedFace> faces;
  MeshDrawForm draw;  // of faces
  std::optional<render::SpriteRect> side;
  std::optional<render::SpriteRect> top;
  uint32_t quarter_turns = 0;
};

// The shape values of the regular pieces: b = 0.5 − BaseIndent, t = 0.5 − TopIndent, h = Height.
struct PieceIndents {
  double b = 0.5, t = 0.25, h = 1.0;
};
PieceIndents piece_indents(const data::ObjectDef& def);

// The faces of a regular piece in its base orientation.
std::vector<ConnectedFace> regular_faces(ConnectedShape shape, const PieceIndents& indents);

// The faces of a cave rock of object `id` standing on square (sx, sy), in its base orientation;
// the edges it shares with joined neighbours depend on the world orientation, hence the turns.
std::vector<ConnectedFace> rock_faces(ConnectedPiece piece, uint32_t id, int32_t sx, int32_t sy);

// The half-widths a rock's cross-section has on the world edge owned by square (x, y): at the
// foot (e) and at the top (f).
struct RockEdge {
  double foot = 0, top = 0;
};
RockEdge rock_edge(int32_t x, int32_t y);

// Adds the face of all n corners (n = 4 becomes two triangles split by one random draw).
void emit_connected_face(std::vector<ConnectedFace>& faces, std::optional<Vec3> normal,
                         const std::vector<Vec3>& corners, uint32_t& random_state);

// The whole mesh of one object; null for a code that names no piece.
std::shared_ptr<const ConnectedMesh> build_connected_mesh(const Sprites& sprites, const world::WorldObject& object,
                                                          const data::ObjectDef& def, int32_t code);

// Built meshes of the current map by object id, reused while the object's code and type stay.
struct ConnectedMeshEntry {
  int32_t code = 0;
  uint16_t type = 0;
  std::shared_ptr<const ConnectedMesh> mesh;
};
// The walls of the regular shapes look alike wherever they stand: one mesh serves every wall of a
// type, piece and side picture, so a row of them reads one mesh from memory instead of one each.
struct SharedMeshKey {
  uint16_t type = 0;
  int32_t code = 0;
  std::optional<render::SpriteRect> side;
  friend bool operator==(const SharedMeshKey&, const SharedMeshKey&) = default;
};
struct SharedMeshKeyHash {
  size_t operator()(const SharedMeshKey& k) const;
};
// The entries lie in one open-addressed table by object id: a lookup reads a slot or two where a
// node map reads a bucket and then a node elsewhere. Entries are replaced, never taken out one by
// one; the whole table is emptied with the map.
class ConnectedMeshCache {
 public:
  std::unordered_map<SharedMeshKey, std::shared_ptr<const ConnectedMesh>, SharedMeshKeyHash> shared;

  const ConnectedMeshEntry* find(uint32_t id) const;
  size_t size() const { return used_; }
  void clear();

  // The mesh for the object with this code: the cached one, or a new one stored in its place.
  // Null (and the cache unchanged) for a code that names no piece.
  const ConnectedMesh* mesh_for(const Sprites& sprites, const world::WorldObject& object, const data::ObjectDef& def,
                                int32_t code);

 private:
  struct Slot {
    uint32_t id = 0;
    bool filled = false;
    ConnectedMeshEntry entry;
  };
  // The slot of the id, or the empty slot where it would go; the table is never full.
  size_t slot_of(uint32_t id) const;
  ConnectedMeshEntry& insert(uint32_t id);

  std::vector<Slot> slots_;  // a power of two in size, at most half filled
  size_t used_ = 0;
};

}  // namespace qlm::app
