/*
 * Checks the model reader through read_model alone, from small texts to vertices, face order and
 * error messages. Most cases put a shared block of coordinates in front of their own face lines.
 * Together they pin down how corners are numbered, what is skipped, which of several errors wins
 * and how faces are sorted.
 */
#include "data/model.hpp"

#include <gtest/gtest.h>

using namespace qlm::data;

namespace {
std::vector<uint32_t> indices(const ModelMesh& mesh, size_t face) { return mesh.faces.at(face).indices; }
// Three positions and three texture coordinates, so corner numbers 1 to 3 are valid and 4 is the
// first one out of range. All z are 0, so faces built on it tie in the sort.
const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
}  // namespace

TEST(ReadModel, OneVertexPerDistinctCornerText) {
  // The second face reuses indices 1 and 2, then adds "2/2/7" as 3 and "1" as 4, which makes five
  // vertices from seven corners.
  const auto mesh = read_model(std::string(kTriangle) + "f 1/1 2/2 3/3\nf 2/2 3/3 2/2/7 1\n");
  ASSERT_TRUE(mesh) << mesh.error().text;
  ASSERT_EQ(mesh->vertices.size(), 5u);
  EXPECT_EQ(indices(*mesh, 0), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(indices(*mesh, 1), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(mesh->vertices[1].position, (std::array<double, 3>{1, 0, 0}));
  EXPECT_EQ(mesh->vertices[1].uv, (std::array<double, 2>{1, 0}));
  // 2/2 and 2/2/7 are different texts with the same data.
  EXPECT_EQ(mesh->vertices[3].position, mesh->vertices[1].position);
  EXPECT_EQ(mesh->vertices[3].uv, mesh->vertices[1].uv);
  EXPECT_EQ(mesh->vertices[4].uv, (std::array<double, 2>{0, 0}));  // no texture coordinate
}

TEST(ReadModel, FacesMayComeBeforeThePositionsTheyName) {
  // Also covers CRLF endings, blank and indented lines, ignored keywords and a last line without a
  // newline. The 4 in "1//4" names nothing that exists, yet passes because the third part is not
  // read.
  const auto mesh = read_model(
      "# head\r\nf 1//4 2//4 3//4\r\n\r\n  v 1 2 3  \nv 4 5 6\nv 7 8 9\nvn 0 0 1\no x\ng y\ns 1\nmtllib "
      "a.mtl\nvt 0.5 0.5");
  ASSERT_TRUE(mesh) << mesh.error().text;
  ASSERT_EQ(mesh->vertices.size(), 3u);
  EXPECT_EQ(mesh->vertices[2].position, (std::array<double, 3>{7, 8, 9}));
  for (const ModelVertex& v : mesh->vertices) EXPECT_EQ(v.uv, (std::array<double, 2>{0, 0}));
  EXPECT_TRUE(mesh->faces[0].textured);
}

TEST(ReadModel, MaterialsWhoseNameBeginsWithSolidAreUntextured) {
  // The prefix test is case-sensitive: "solid" switches texturing back on after "SolidRed".
  const auto mesh =
      read_model(std::string(kTriangle) +
                 "f 1 2 3\nusemtl SolidRed\nf 1 2 3\nusemtl solid\nf 1 2 3\nusemtl Solid\nf 1 2 3\n");
  ASSERT_TRUE(mesh);
  ASSERT_EQ(mesh->faces.size(), 4u);  // equal z ranges keep the file order
  EXPECT_TRUE(mesh->faces[0].textured);
  EXPECT_FALSE(mesh->faces[1].textured);
  EXPECT_TRUE(mesh->faces[2].textured);
  EXPECT_FALSE(mesh->faces[3].textured);
}

TEST(ReadModel, PositionsWithoutFacesGiveAnEmptyMesh) {
  // Vertices come from face corners, so positions that no face names leave no trace in the mesh.
  const auto mesh = read_model("v 1 2 3\nv 1 2 3\n");
  ASSERT_TRUE(mesh);
  EXPECT_TRUE(mesh->vertices.empty());
  EXPECT_TRUE(mesh->faces.empty());
  EXPECT_TRUE(read_model(""));
}

TEST(ReadModel, ErrorTexts) {
  // Each text must fail with exactly this message. A "bad line" message quotes the trimmed line
  // with its inner spaces kept.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"v 1 2\n", "bad line: v 1 2"},
      {"v 1 2 3 4\n", "bad line: v 1 2 3 4"},
      {"vt 1\n", "bad line: vt 1"},
      {"  f 1   2  \n", "bad line: f 1   2"},
      {"usemtl\n", "bad line: usemtl"},
      {"usemtl a b\n", "bad line: usemtl a b"},
      {"v 1 2 abc\n", "abc: invalid float literal"},
      {"v 0x1 2 3\n", "0x1: invalid float literal"},
      {"vt 1 ,5\n", ",5: invalid float literal"},
      {std::string(kTriangle) + "f 0/1 2 3\n", "no vertex 0"},
      {std::string(kTriangle) + "f -1/1 2 3\n", "bad face vertex -1/1"},
      {std::string(kTriangle) + "f /1 2 3\n", "bad face vertex /1"},
      {std::string(kTriangle) + "f 1/x 2 3\n", "bad face uv 1/x"},
      {std::string(kTriangle) + "f 1/-2 2 3\n", "bad face uv 1/-2"},
      {std::string(kTriangle) + "f 4 2 3\n", "no vertex 4"},
      {std::string(kTriangle) + "f 1/4 2 3\n", "no uv 4"},
      {std::string(kTriangle) + "f 1/0 2 3\n", "no uv 0"},
      {std::string(kTriangle) + "f 99999999999999999999 2 3\n", "bad face vertex 99999999999999999999"},
      {std::string(kTriangle) + "f +18446744073709551615 2 3\n", "no vertex 18446744073709551615"},
      // Corners are resolved in order of first appearance, after the last line.
      {std::string(kTriangle) + "f 1 9 8\n", "no vertex 9"},
      // A bad line after a bad corner is reported first.
      {std::string(kTriangle) + "f 9 2 3\nv 1 2\n", "bad line: v 1 2"},
  };
  for (const auto& c : cases) {
    const auto mesh = read_model(c.text);
    // Stops here if the text was accepted, since there would be no error to read below.
    ASSERT_FALSE(mesh) << c.text;
    EXPECT_EQ(mesh.error().text, c.error) << c.text;
  }
  // One plus sign is allowed on either number of a corner.
  EXPECT_TRUE(read_model(std::string(kTriangle) + "f +1 2/+3 3\n"));
}

TEST(ReadModel, FacesSortByLowestThenHighestZInTheTotalOrder) {
  // The corners "1" to "8" first appear in an order that gives each number n the index n - 1, so
  // {6, 5, 2} below is the face "7 6 3". Three faces share the lowest z 0.5 and are told apart by
  // their highest: 0.5, 1 and 2.
  const auto mesh = read_model(
      "v 0 0 0.5\nv 0 0 2\nv 0 0 -1\nv 0 0 0\nv 0 0 1\nv 0 0 nan\nv 0 0 -inf\nv 0 0 -nan\n"
      "f 1 2 1\n"    // (0.5, 2)
      "f 3 4 3\n"    // (-1, 0)
      "f 1 5 1\n"    // (0.5, 1)
      "f 6 6 6\n"    // all NaN: (largest finite, lowest finite)
      "f 7 6 3\n"    // (-inf, -1)
      "f 8 1 8\n");  // NaNs skipped: (0.5, 0.5)
  ASSERT_TRUE(mesh) << mesh.error().text;
  ASSERT_EQ(mesh->faces.size(), 6u);
  const std::vector<std::vector<uint32_t>> expected_order = {{6, 5, 2}, {2, 3, 2}, {7, 0, 7},
                                                             {0, 4, 0}, {0, 1, 0}, {5, 5, 5}};
  for (size_t i = 0; i < expected_order.size(); ++i)
    EXPECT_EQ(mesh->faces[i].indices, expected_order[i]) << i;
}
