/*
 * Checks the choice of format by extension and the writing of screenshots against real files. The
 * Shots tests each save into a folder of their own under the system's temporary directory, then
 * read the result back, either decoded to pixels or as raw bytes. Failed saves are checked for
 * what they leave behind as well as for the error.
 */
#include "gfx/screenshot.hpp"

#include "gfx/read_image_for_test.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qlm::app;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder. Process id and test name are both in its name, so tests running
// in parallel processes do not share files.
class Shots : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qlm_shot_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears leftovers of an earlier run that had the same process id and ended before TearDown.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }
  static std::string read(const std::string& p) {
    // Binary mode keeps the bytes free of newline translation. A file that cannot be opened reads
    // as an empty string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

// 3 x 2: red, green, blue / white, black, half-transparent grey.
qlm::assets::RgbaImage sample() {
  return {3, 2, {255, 0,   0,   255, 0, 255, 0, 255, 0,  0,  255, 255,
                 255, 255, 255, 255, 0, 0,   0, 255, 90, 90, 90,  128}};
}

TEST(ShotFormat, ComesFromTheExtension) {
  // In "dir.jpg/A.PNG" only the last path component counts, so the folder's .jpg does not make it
  // a JPEG.
  for (const char* p : {"a.png", "dir.jpg/A.PNG", "x.Png"})
    EXPECT_EQ(shot_format_for(p).value(), ShotFormat::Png) << p;
  for (const char* p : {"a.jpg", "a.JPEG", "a.jpe", "a.jfif"})
    EXPECT_EQ(shot_format_for(p).value(), ShotFormat::Jpeg) << p;
  EXPECT_EQ(shot_format_for("a.gif").error().text, "the image format GIF is not supported");
  EXPECT_EQ(shot_format_for("a.BMP").error().text, "the image format BMP is not supported");
  EXPECT_EQ(shot_format_for("a.txt").error().text, "the extension \"txt\" names no image format");
  EXPECT_EQ(shot_format_for("shot").error().text,
            "the file name has no extension that names an image format");
  // Without a dot the whole name is the stem, and the trailing slash in the next case leaves an
  // empty file name; neither has an extension.
  EXPECT_FALSE(shot_format_for("png"));
  EXPECT_FALSE(shot_format_for("a.png/"));
}

TEST_F(Shots, PngKeepsEveryPixelAndTheRowOrder) {
  ASSERT_TRUE(save_screenshot(path("s.png"), sample()));
  const auto decoded = qlm::app::testing::decode_file(path("s.png"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3u);
  EXPECT_EQ(decoded->height, 2u);
  // PNG is lossless, so the bytes must match exactly, including the alpha of 128 in the last
  // pixel.
  EXPECT_EQ(decoded->pixels, sample().pixels);
  EXPECT_FALSE(fs::exists(path("s.png.tmp")));
}

TEST_F(Shots, JpegIsWrittenWithoutAlpha) {
  ASSERT_TRUE(save_screenshot(path("s.jpg"), sample()));
  // A JPEG file starts with the marker FF D8, followed by the FF that opens the next marker.
  // Colours are not compared in this test because the compression is lossy.
  EXPECT_EQ(read(path("s.jpg")).substr(0, 3), "\xFF\xD8\xFF");
  const auto decoded = qlm::app::testing::decode_file(path("s.jpg"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3u);
  EXPECT_EQ(decoded->pixels[3], 255);
}

TEST_F(Shots, AFailedShotLeavesAnExistingFileAsItWas) {
  const std::string target = path("keep.png");
  std::ofstream(target) << "old contents";
  fs::create_directory(target + ".tmp");  // the temporary name cannot be created
  const auto saved = save_screenshot(target, sample());
  ASSERT_FALSE(saved);
  // rfind with position 0 matches only at the start, which makes this a prefix test; the reason
  // after the colon is left open.
  EXPECT_EQ(saved.error().text.rfind("cannot write " + target + ": ", 0), 0u) << saved.error().text;
  EXPECT_EQ(read(target), "old contents");
  EXPECT_TRUE(fs::is_directory(target + ".tmp"));  // not ours to remove

  // The .gif name is refused before anything is encoded or written, so neither the target nor its
  // temporary appears.
  const auto refused = save_screenshot(path("keep.gif"), sample());
  ASSERT_FALSE(refused);
  EXPECT_FALSE(fs::exists(path("keep.gif")));
  EXPECT_FALSE(fs::exists(path("keep.gif.tmp")));
}

TEST_F(Shots, ASecondShotReplacesTheFirst) {
  ASSERT_TRUE(save_screenshot(path("s.png"), sample()));
  // The second image has 4 bytes of pixels against 24 in the first, so the decoded pixels tell
  // which shot is in the file.
  const qlm::assets::RgbaImage second{1, 1, {9, 8, 7, 255}};
  ASSERT_TRUE(save_screenshot(path("s.png"), second));
  const auto decoded = qlm::app::testing::decode_file(path("s.png"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixels, second.pixels);
  EXPECT_FALSE(fs::exists(path("s.png.tmp")));
}

TEST_F(Shots, AMissingFolderIsAnError) {
  EXPECT_FALSE(save_screenshot(path("no/such/folder/s.png"), sample()));
}

}  // namespace
