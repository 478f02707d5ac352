/*
 * Turns model text into a mesh in two passes. The first walks the lines and gathers positions,
 * texture coordinates and faces, giving each distinct corner text the next free index. The second
 * resolves those texts to vertices once the last line is read, so a face may name positions that
 * come after it. Faces are then sorted by their z range, which needs the resolved vertices. Corner
 * texts are views into the input, which must outlive the reading but not the mesh.
 */
#include "data/model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "data/number.hpp"
#include "data/trim.hpp"

namespace qlm::data {
namespace {

using base::Error;

// Splits a trimmed line at runs of White_Space.
std::vector<std::string_view> split_at_white_space(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t token_start = 0;
  bool in_token = false;
  size_t at = 0;
  while (at < line.size()) {
    // The decoder moves `at` past the code point, so its start is kept: a token ends before the
    // first byte of the blank, even a multi-byte one. For "f 1  2" the tokens start at bytes 0, 2
    // and 5, and the second blank in a row adds nothing.
    const size_t here = at;
    const bool blank = base::is_white_space(base::next_code_point(line, at));
    if (blank && in_token) tokens.push_back(line.substr(token_start, here - token_start));
    if (!blank && !in_token) token_start = here;
    in_token = !blank;
  }
  // A trimmed line ends inside a token, with no blank after it to push the last one.
  if (in_token) tokens.push_back(line.substr(token_start));
  return tokens;
}

// A position or texture-coordinate number of a face corner: decimal digits with an optional "+",
// counting from 1.
std::optional<uint64_t> parse_corner_number(std::string_view piece) {
  // Only one "+" is dropped, so "++1" still fails in from_chars.
  if (!piece.empty() && piece[0] == '+') piece.remove_prefix(1);
  uint64_t value = 0;  // from_chars takes digits only: no sign, nothing empty
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // The end check refuses trailing characters such as "1x". A number beyond 64 bits fails here
  // too, so it is reported as malformed and not as a missing vertex.
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// A 64-bit key whose integer order is the IEEE total order of the floats.
int64_t total_order_key(double value) {
  const auto bits = std::bit_cast<int64_t>(value);
  // For a negative value the mask is 0x7FFFFFFFFFFFFFFF, which flips all bits but the sign and so
  // reverses the order of magnitudes; for others it is 0. Thus -0.0 gets key -1 and sorts just
  // before +0.0 with key 0.
  return bits ^ static_cast<int64_t>(static_cast<uint64_t>(bits >> 63) >> 1);
}

// State gathered over the lines of one text. The string views here point into that text.
struct Reader {
  std::vector<std::array<double, 3>> positions;
  std::vector<std::array<double, 2>> uvs;
  std::vector<std::string_view> corners;  // distinct corner texts, in order of first appearance
  // Corner text to its place in `corners`, which is also its vertex index because vertices are
  // made in that order.
  std::unordered_map<std::string_view, uint32_t> corner_index;
  std::vector<ModelFace> faces;
  bool textured = true;  // of the material in force

  // Callers check that there are exactly N operands. A failure can leave `out` half filled, which
  // does no harm because the error ends the whole read.
  template <size_t N>
  std::optional<Error> read_numbers(const std::vector<std::string_view>& operands,
                                    std::array<double, N>& out) {
    for (size_t i = 0; i < N; ++i) {
      const auto value = parse_float_literal(operands[i]);
      if (!value) return Error{fmt::format("{}: {}", operands[i], value.error().text)};
      out[i] = *value;
    }
    return std::nullopt;
  }

  std::optional<Error> read_line(std::string_view line) {
    const std::vector<std::string_view> tokens = split_at_white_space(line);
    // Needs a non-empty trimmed line; the caller skips empty ones.
    const std::string_view keyword = tokens[0];
    const std::vector<std::string_view> operands(tokens.begin() + 1, tokens.end());
    const auto bad_line = [&] { return Error{fmt::format("bad line: {}", line)}; };
    if (keyword == "v") {
      if (operands.size() != 3) return bad_line();
      return read_numbers(operands, positions.emplace_back());
    }
    if (keyword == "vt") {
      if (operands.size() != 2) return bad_line();
      return read_numbers(operands, uvs.emplace_back());
    }
    if (keyword == "f") {
      if (operands.size() < 3) return bad_line();
      ModelFace& face = faces.emplace_back();
      face.textured = textured;
      for (std::string_view corner : operands) {
        // The current size of `corners` is the next index, used only if the text is new. After
        // "1/1 2/2 3/3", the corners "2/2 2/2/7" give 1 and 3.
        const auto [found, added] = corner_index.try_emplace(corner, static_cast<uint32_t>(corners.size()));
        if (added) corners.push_back(corner);
        face.indices.push_back(found->second);
      }
      return std::nullopt;
    }
    if (keyword == "usemtl") {
      if (operands.size() != 1) return bad_line();
      textured = !operands[0].starts_with("Solid");
    }
    // Other keywords, such as "vn", "o" or "mtllib", are skipped without an error.
    return std::nullopt;
  }

  // Call only after the last line, when both coordinate lists are complete.
  base::Result<ModelVertex> resolve(std::string_view corner) const {
    ModelVertex vertex;
    const size_t slash = corner.find('/');
    const auto position = parse_corner_number(corner.substr(0, slash));
    if (!position) return Error{fmt::format("bad face vertex {}", corner)};
    // Zero is refused before 1 is subtracted, since the unsigned number would wrap around.
    if (*position == 0 || *position > positions.size()) return Error{fmt::format("no vertex {}", *position)};
    vertex.position = positions[*position - 1];
    if (slash == std::string_view::npos) return vertex;
    std::string_view uv_piece = corner.substr(slash + 1);
    // Drops a third part unread: "2/2/7" leaves "2". In "1//4" the piece is empty, so the uv stays
    // (0, 0).
    uv_piece = uv_piece.substr(0, uv_piece.find('/'));
    if (uv_piece.empty()) return vertex;
    const auto uv = parse_corner_number(uv_piece);
    if (!uv) return Error{fmt::format("bad face uv {}", corner)};
    if (*uv == 0 || *uv > uvs.size()) return Error{fmt::format("no uv {}", *uv)};
    vertex.uv = uvs[*uv - 1];
    return vertex;
  }
};

// Faces by their lowest z, then their highest z, in the total order; stable among equals.
void sort_faces(const std::vector<ModelVertex>& vertices, std::vector<ModelFace>& faces) {
  struct Keyed {
    int64_t lo;
    int64_t hi;
    ModelFace face;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(faces.size());
  for (ModelFace& face : faces) {
    // Starting values that a first finite z replaces. A face with only NaN keeps them, so its low
    // key is that of the largest finite number and it sorts behind faces with ordinary z.
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    for (uint32_t index : face.indices) {
      const double z = vertices[index].position[2];
      if (std::isnan(z)) continue;
      lo = std::min(lo, z);
      hi = std::max(hi, z);
    }
    // The keys are computed once per face, and the face is moved out; `faces` holds emptied
    // entries until the last loop refills it.
    keyed.push_back({total_order_key(lo), total_order_key(hi), std::move(face)});
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; });
  for (size_t i = 0; i < faces.size(); ++i) faces[i] = std::move(keyed[i].face);
}

base::Result<ModelMesh> read_valid_model(std::string_view text) {
  Reader reader;
  size_t line_start = 0;
  // With "<=" a text ending in a newline gets one more, empty line, which is skipped. The last
  // step sets line_start to size + 1 and ends the loop.
  while (line_start <= text.size()) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    std::string_view line = text.substr(line_start, line_end - line_start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim_text(line);
    line_start = line_end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (auto error = reader.read_line(line)) return std::move(*error);
  }

  ModelMesh mesh;
  mesh.vertices.reserve(reader.corners.size());
  // Keeps the order of `corners`, on which the face indices rely, and makes the earliest bad
  // corner the one reported.
  for (std::string_view corner : reader.corners) {
    auto vertex = reader.resolve(corner);
    if (!vertex) return vertex.take_error();
    mesh.vertices.push_back(*vertex);
  }
  mesh.faces = std::move(reader.faces);
  sort_faces(mesh.vertices, mesh.faces);
  return mesh;
}

}  // namespace

base::Result<ModelMesh> read_model(std::string_view text) {
  // Valid text is read in place. Otherwise the decoded text lives until the call returns, which is
  // long enough because the mesh holds numbers and no views.
  if (base::is_valid_utf8(text)) return read_valid_model(text);
  // Callers pass decoded text; anything else is read the way a decoded file would be.
  return read_valid_model(base::decode_utf8_lossy(text));
}

}  // namespace qlm::data
