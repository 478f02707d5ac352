#pragma once
// The text model format: positions, texture coordinates, faces and material switches, read into
// one vertex per distinct face corner and faces sorted by their range of z, ready to draw.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace qlm::data {

struct ModelVertex {
  std::array<double, 3> position{};
  std::array<double, 2> uv{};  // (0, 0) when the corner names no texture coordinate
};

struct ModelFace {
  std::vector<uint32_t> indices;  // into ModelMesh::vertices, at least three
  bool textured = true;           // false under a material whose name begins with "Solid"
};

struct ModelMesh {
  std::vector<ModelVertex> vertices;
  std::vector<ModelFace> faces;  // by lowest z, then highest z; file order among equals
};

// The mesh of a model file's text, or the first error (see the tests for every text).
base::Result<ModelMesh> read_model(std::string_view text);

}  // namespace qlm::data
