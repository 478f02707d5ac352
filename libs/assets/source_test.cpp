/*
 * Checks the asset search and the reading of files against real folders on disk. Each test that
 * needs files builds its own tree in a TempFolder with write_file and make_checkout, then compares
 * the resulting texts through text(). The search tests pass explicit starting points to
 * locate_assets_from, except the last one, which depends on where the build puts the assets. The
 * climbing tests assume that no checkout lies above the system's temporary folder.
 */
#include "assets/source.hpp"

#include "base/paths.hpp"
#include "base/platform.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

using namespace qlm::assets;
namespace fs = std::filesystem;

namespace {

// A fresh temporary folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::random_device entropy;
    // Two random numbers in the name keep test processes that run at the same time out of each
    // other's folders.
    path_ = fs::temp_directory_path() /
            ("qlm_assets_" + std::to_string(entropy()) + "_" + std::to_string(entropy()));
    fs::create_directories(path_);
    // canonical fails on a path that does not exist, so the folder has to be created first.
    path_ = fs::canonical(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_file(const fs::path& path, std::string_view content) {
  // Missing parent folders are made here, so tests can name a deep path directly.
  fs::create_directories(path.parent_path());
  // The stream is a temporary: it is closed, and its content written out, by the end of this
  // statement. Binary mode keeps line ends as given.
  std::ofstream(path, std::ios::binary) << content;
}

// Makes `folder` a development checkout: the manifest in client-pc/assets, files in client/src.
void make_checkout(const fs::path& folder) {
  write_file(folder / "client-pc" / "assets" / "manifest.json", "{}");
  fs::create_directories(folder / "client" / "src");
}

// A path as the asset source writes it: UTF-8 with forward slashes.
std::string text(const fs::path& path) {
  std::string out = qlm::base::path_to_text(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace

TEST(LocateAssets, BesideTheExecutableWinsOverACheckout) {
  TempFolder temp;
  const fs::path install = temp.path() / "install";
  write_file(install / "assets" / "manifest.json", "{}");
  make_checkout(temp.path() / "repo");
  const fs::path cwd = temp.path() / "repo" / "a";
  fs::create_directories(cwd);

  // Both layouts can be found from these arguments, the checkout one level above cwd, so the
  // result shows which is tried first.
  const auto found = locate_assets_from(install / "game", cwd);
  ASSERT_TRUE(found.ok()) << found.error().fmt();
  EXPECT_EQ(found->manifest_path, text(install / "assets" / "manifest.json"));
  EXPECT_EQ(found->root, text(install / "assets") + "/");
  EXPECT_EQ(found->suffix, "");
}

TEST(LocateAssets, CheckoutsFoundWalkingUp) {
  TempFolder temp;
  const fs::path repo = temp.path() / "repo";
  make_checkout(repo);
  // The climb from here tests z, y and x before it reaches repo.
  const fs::path deep = repo / "x" / "y" / "z";
  fs::create_directories(deep);
  const fs::path other = temp.path() / "elsewhere";
  fs::create_directories(other);

  // From the current folder, three levels down; a folder named manifest.json beside the
  // executable does not count.
  fs::create_directories(other / "assets" / "manifest.json");
  auto found = locate_assets_from(other / "game", deep);
  ASSERT_TRUE(found.ok()) << found.error().fmt();
  EXPECT_EQ(found->manifest_path, text(repo / "client-pc" / "assets" / "manifest.json"));
  EXPECT_EQ(found->root, text(repo / "client" / "src") + "/");

  // From the executable when the current folder lies elsewhere.
  found = locate_assets_from(deep / "game", other);
  ASSERT_TRUE(found.ok()) << found.error().fmt();
  EXPECT_EQ(found->root, text(repo / "client" / "src") + "/");

  // Both: the checkout above the current folder wins.
  const fs::path second = temp.path() / "second";
  make_checkout(second);
  // second/bin has no assets folder, so the release layout does not apply and the order of the two
  // climbs decides.
  found = locate_assets_from(second / "bin" / "game", deep);
  ASSERT_TRUE(found.ok()) << found.error().fmt();
  EXPECT_EQ(found->root, text(repo / "client" / "src") + "/");
}

TEST(LocateAssets, IncompleteCheckoutsAndNothingAtAll) {
  TempFolder temp;
  write_file(temp.path() / "a" / "client-pc" / "assets" / "manifest.json", "{}");  // no client/src
  write_file(temp.path() / "b" / "client-pc" / "assets" / "manifest.json", "{}");
  // Here client/src exists as a plain file, so a test for mere existence would wrongly accept the
  // folder.
  write_file(temp.path() / "b" / "client" / "src", "a file, not a folder");
  for (const char* start : {"a", "b"}) {
    // The empty executable path switches off both the release layout and the second climb, which
    // leaves the current folder as the one starting point.
    const auto found = locate_assets_from({}, temp.path() / start);
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error().kind, AssetError::Kind::NotFound);
    EXPECT_EQ(found.error().fmt(),
              "no assets found: no assets/manifest.json beside the executable, and not inside the repository");
  }
}

TEST(AssetSource, PathsAreTextsWithSlashes) {
  // The conversion works on text alone, so Windows paths give the same result on every platform.
  EXPECT_EQ(AssetSource("C:\\game\\assets\\manifest.json", "C:\\game\\assets").root, "C:/game/assets/");
  EXPECT_EQ(AssetSource("m", "C:\\game\\assets").manifest_path, "m");
  // A root that already ends in a slash does not get a second one.
  EXPECT_EQ(AssetSource("m", "/game/").root, "/game/");
  EXPECT_EQ(AssetSource("m", "").root, "");
}

TEST(AssetSource, ReadsByNameAndReportsFailures) {
  TempFolder temp;
  write_file(temp.path() / "sheets" / "chars.png", "bytes");
  const AssetSource source("m", text(temp.path()));

  const auto bytes = source.read("sheets/chars.png");
  ASSERT_TRUE(bytes.ok()) << bytes.error().fmt();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "bytes");

  const auto missing = source.read("sheets/none.png");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, AssetError::Kind::Io);
  // The message holds the joined path, then the text of the system's error code.
  EXPECT_EQ(missing.error().fmt(), source.root + "sheets/none.png: No such file or directory");

  // The explicit length 5 keeps the NUL, which would otherwise end the literal at once. Cut at the
  // NUL, the path would name the existing chars.png and the read would succeed.
  const std::string with_nul = text(temp.path() / "sheets" / "chars.png") + std::string("\0.txt", 5);
  EXPECT_FALSE(read_file_bytes(with_nul).ok());

  // On Linux a folder can be opened for reading and the error shows up at the first read, so this
  // also covers the check after the loop.
  const auto folder = read_file_bytes(text(temp.path() / "sheets"));
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().path, text(temp.path() / "sheets"));

  // The suffix completes the name: "sheets/chars" becomes "sheets/chars.png".
  AssetSource with_suffix = source;
  with_suffix.suffix = ".png";
  EXPECT_TRUE(with_suffix.read("sheets/chars").ok());
}

TEST(AssetSource, NamesNeverLeaveTheFolder) {
  TempFolder temp;
  write_file(temp.path() / "inner" / "x.png", "x");
  // This file really exists one level above the root, so a name that got out would read it and
  // fail the test.
  write_file(temp.path() / "secret.txt", "s");
  const AssetSource source("m", text(temp.path() / "inner"));
  for (std::string_view name : {"../secret.txt", "a/../../secret.txt", "", "/etc/passwd", "C:/x", "..\\secret.txt"}) {
    const auto result = source.read(name);
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_EQ(result.error().kind, AssetError::Kind::Io);
    // Looking for this phrase separates a refused name from a file that is merely missing, since
    // both are Io errors.
    EXPECT_NE(result.error().message.find("asset names stay inside the asset folder"), std::string::npos)
        << result.error().fmt();
  }
  // A plain name must still work, or refusing everything would pass.
  EXPECT_TRUE(source.read("x.png").ok());
}

TEST(LocateAssets, TheBuildPlacesTheAssetsBesideTheExecutable) {
  const auto found = locate_assets();
  ASSERT_TRUE(found.ok()) << found.error().fmt();
  // A checkout found by climbing would have client/src as its root, so this comparison fails
  // unless the assets lie beside the test program.
  EXPECT_EQ(found->root, text(qlm::base::executable_path().parent_path() / "assets") + "/");
  EXPECT_TRUE(found->read("manifest.json").ok());
}
