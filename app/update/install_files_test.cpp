#include "update/install_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "testpeer/temp_folder.hpp"
#include "update/file_hash_cache.hpp"
#include "update/test_files.hpp"

using namespace qlm::app;
using qlm::app::testing::kNoLinksHere;
using qlm::app::testing::make_link;
using qlm::app::testing::system_makes_links;
using qlm::app::testing::write_file;
namespace fs = std::filesystem;

TEST(InstallFiles, PathsStayInside) {
  qlm::testpeer::TempFolder root;
  fs::create_directories(root / "real");
  EXPECT_EQ(path_inside(root.path(), "real/a.txt").value_or(""), root / "real" / "a.txt");
  EXPECT_EQ(path_inside(root.path(), "new/deeper/a.txt").value_or(""), root / "new" / "deeper" / "a.txt");
  for (const char* name : {"../x", "/tmp/x", "a\\b", "", "C:/x"}) {
    EXPECT_FALSE(path_inside(root.path(), name)) << name;
  }
}

namespace {

// A folder to install into and another outside it, for the cases with symbolic links.
struct InstallLinks : ::testing::Test {
  void SetUp() override {
    if (!system_makes_links()) GTEST_SKIP() << kNoLinksHere;
  }
  qlm::testpeer::TempFolder root;
  qlm::testpeer::TempFolder outside;
};

// The files below a folder, each with its release name; with `links`, links to a folder and to a
// file beside them, which the listing passes over.
void expect_listing(bool links) {
  qlm::testpeer::TempFolder root;
  qlm::testpeer::TempFolder outside;
  write_file(outside / "precious.txt", "keep");
  write_file(root / "assets" / "a.png", "a");
  write_file(root / "assets" / "sub" / "b.xml", "b");
  fs::create_directories(root / "assets" / "empty");
  if (links) {
    ASSERT_TRUE(make_link(outside.path(), root / "assets" / "linked", true));
    ASSERT_TRUE(make_link(outside / "precious.txt", root / "assets" / "file-link", false));
  }
  auto files = list_files_recursive(root / "assets", "assets");
  std::sort(files.begin(), files.end());
  const std::vector<std::pair<std::string, fs::path>> expected = {
      {"assets/a.png", root / "assets" / "a.png"}, {"assets/sub/b.xml", root / "assets" / "sub" / "b.xml"}};
  EXPECT_EQ(files, expected);
  EXPECT_TRUE(list_files_recursive(root / "missing", "x").empty());
  if (links) {
    ASSERT_TRUE(make_link(root / "assets", root / "assets-link", true));
    EXPECT_TRUE(list_files_recursive(root / "assets-link", "assets").empty());
  }
}

}  // namespace

TEST_F(InstallLinks, PathsNeverGoThroughLinks) {
  ASSERT_TRUE(make_link(outside.path(), root / "link", true));
  EXPECT_EQ(path_inside(root.path(), "link").value_or(""), root / "link");  // the name itself is replaced
  EXPECT_FALSE(path_inside(root.path(), "link/a.txt"));
}

#ifdef QLM_HOST_LINKS_DIR
// A folder link the build made on the host (folder-link -> folder), where the tests cannot make
// links themselves: Wine shows it as a reparse point, and the C++ library reads through it.
TEST(InstallFiles, AFolderLinkMadeOutsideIsNeitherEnteredNorListed) {
  const fs::path root = QLM_HOST_LINKS_DIR;
  std::error_code error;
  EXPECT_TRUE(fs::is_symlink(status_no_follow(root / "folder-link", error)));
  EXPECT_FALSE(path_inside(root, "folder-link/a.txt"));
  const std::vector<std::pair<std::string, fs::path>> expected = {{"r/folder/a.txt", root / "folder" / "a.txt"}};
  EXPECT_EQ(list_files_recursive(root, "r"), expected);
  EXPECT_TRUE(list_files_recursive(root / "folder-link", "r").empty());
}
#endif

TEST(InstallFiles, ListingDescendsFolders) { expect_listing(false); }

TEST_F(InstallLinks, ListingNeverFollowsLinks) { expect_listing(true); }

TEST(InstallFiles, RemovesOnlyDisplacedNamesInTheFolderItself) {
  qlm::testpeer::TempFolder root;
  const fs::path displaced = displaced_path(root / "zarnhollow", 1765843200123);
  EXPECT_EQ(displaced, root / "zarnhollow.old-1765843200123");
  for (const fs::path& file : {displaced, root / "x.dll.old-0"}) write_file(file, "old");
  for (const fs::path& file :
       {root / "notes.old-draft", root / "plain.old-", root / ".old-12", root / "sub" / "y.old-1"}) {
    write_file(file, "keep");
  }
  fs::create_directories(root / "folder.old-3");
  remove_old_files(root.path());
  EXPECT_FALSE(fs::exists(displaced));
  EXPECT_FALSE(fs::exists(root / "x.dll.old-0"));
  for (const char* kept : {"notes.old-draft", "plain.old-", ".old-12", "sub/y.old-1", "folder.old-3"}) {
    EXPECT_TRUE(fs::exists(root / kept)) << kept;
  }
  remove_old_files(root / "missing");  // no folder: nothing to do, no failure
}

TEST_F(InstallLinks, ADisplacedLinkGoesAndWhatItNamedStays) {
  write_file(outside / "target.old-5", "outside");
  ASSERT_TRUE(make_link(outside / "target.old-5", root / "link.old-9", false));
  remove_old_files(root.path());
  std::error_code error;
  EXPECT_FALSE(fs::exists(status_no_follow(root / "link.old-9", error)));
  EXPECT_TRUE(fs::exists(outside / "target.old-5"));
}

TEST(InstallFiles, DurableWriteCreatesTruncatesAndReportsThePath) {
  qlm::testpeer::TempFolder root;
  const fs::path file = root / "f.bin";
  ASSERT_TRUE(write_file_durably(file, "a longer first content"));
  ASSERT_TRUE(write_file_durably(file, std::string("x\0y", 3)));
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("x\0y", 3));
  const auto failed = write_file_durably(root / "no" / "folder", "x");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, (root / "no" / "folder").string() + ": No such file or directory");
}

TEST(FileHashCache, RehashesOnlyWhenLengthOrTimeChange) {
  qlm::testpeer::TempFolder root;
  const fs::path file = root / "f";
  FileHashCache cache;
  EXPECT_EQ(cached_file_sha256(cache, file), std::nullopt);
  write_file(file, "abc");
  EXPECT_EQ(cached_file_sha256(cache, file),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Same length and time: the cached digest is given without reading (so a forged entry shows).
  cache[file].sha256 = "cached";
  EXPECT_EQ(cached_file_sha256(cache, file), "cached");
  // A new modification time makes it read again, even with the same content.
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  EXPECT_EQ(cached_file_sha256(cache, file),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  fs::create_directories(root / "dir");
  EXPECT_EQ(cached_file_sha256(cache, root / "dir"), std::nullopt);
}
