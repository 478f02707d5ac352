// The installation survives being killed at any moment: a child process runs the updater's
// cycle and is killed at random points (fixed seed); every file is then either the old or the
// new release's, and the next run completes the update.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "base/process.hpp"
#include "testpeer/temp_folder.hpp"
#include "update/install_files.hpp"
#include "update/test_files.hpp"
#include "update/test_release_service.hpp"

using qlm::app::testing::read_file;
using qlm::app::testing::ReleaseFile;
using qlm::app::testing::TestReleaseService;
using qlm::app::testing::write_file;
namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// A child running the helper, its standard output on a pipe.
class Child {
 public:
  Child(const fs::path& install, const std::string& account, const std::string& key)
      : process_(start(install, account, key)), out_(std::move(*process_.take_stdout())) {}
  ~Child() {
    if (!ended_) kill_and_wait();
  }

  // The next line of the child's output ("" at its end).
  std::string read_line() {
    std::string line;
    char c;
    while (out_.read(&c, 1) == 1 && c != '\n') line += c;
    if (line.ends_with('\r')) line.pop_back();  // the Windows C runtime ends its lines so
    return line;
  }
  void kill_and_wait() {
    process_.terminate();
    wait();
  }
  void wait() {
    while (!process_.exit_text()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ended_ = true;
  }

 private:
  static qlm::base::ChildProcess start(const fs::path& install, const std::string& account,
                                       const std::string& key) {
    auto started = qlm::base::ChildProcess::start(QLM_UPDATE_HELPER, {install.string(), account, key});
    if (!started) throw std::runtime_error(started.error().text);
    return std::move(started).value();
  }

  qlm::base::ChildProcess process_;
  qlm::base::PipeEnd out_;
  bool ended_ = false;
};

struct Releases {
  Files old_files;
  Files new_files;
};

Releases make_releases() {
  Releases r;
  r.old_files["zarnhollow"] = "old program";
  r.new_files["zarnhollow"] = std::string(100'000, 'P');
  r.old_files["assets/manifest.json"] = "{}";
  r.new_files["assets/manifest.json"] = "{\"v\": 2}";
  for (int i = 0; i < 150; ++i) {
    const std::string path = "assets/d" + std::to_string(i % 9) + "/f" + std::to_string(i) + ".dat";
    if (i % 10 != 0) r.old_files[path] = "old " + std::to_string(i);  // 10%: new in this release
    if (i % 10 != 1) r.new_files[path] = "new " + std::to_string(i) + std::string(i * 7, 'x');  // 10%: stale
    if (i % 10 == 2) r.new_files[path] = r.old_files[path];  // 10%: unchanged
  }
  return r;
}

void install_old(const fs::path& install, const Files& old_files) {
  fs::remove_all(install);
  for (const auto& [path, content] : old_files) write_file(install / path, content);
  fs::permissions(install / "zarnhollow", fs::perms(0755));
}

// Every release file is the old or the new one's (absent counting as a content), and nothing
// else appeared but the staging folder and displaced files.
void expect_old_or_new(const fs::path& install, const Releases& r, int trial) {
  std::map<std::string, int> known;
  for (const auto& [path, content] : r.old_files) known[path] |= 1;
  for (const auto& [path, content] : r.new_files) known[path] |= 2;
  for (const auto& [path, which] : known) {
    const std::optional<std::string> now = read_file(install / path);
    const std::optional<std::string> old_content =
        (which & 1) ? std::optional(r.old_files.at(path)) : std::nullopt;
    const std::optional<std::string> new_content =
        (which & 2) ? std::optional(r.new_files.at(path)) : std::nullopt;
    EXPECT_TRUE(now == old_content || now == new_content) << "trial " << trial << ": " << path;
  }
  for (const auto& entry : fs::recursive_directory_iterator(install)) {
    const std::string relative = fs::relative(entry.path(), install).generic_string();
    if (entry.is_directory() || relative.starts_with(".update/") || relative == ".update.lock" ||
        qlm::app::is_displaced_name(entry.path().filename().string())) {
      continue;
    }
    EXPECT_TRUE(known.contains(relative)) << "trial " << trial << ": stray " << relative;
  }
}

// True when some changed files are already new while others are still old.
bool half_installed(const fs::path& install, const Releases& r) {
  bool some_old = false;
  bool some_new = false;
  for (const auto& [path, content] : r.new_files) {
    const auto old_content = r.old_files.find(path);
    if (old_content == r.old_files.end() || old_content->second == content) continue;
    const std::optional<std::string> now = read_file(install / path);
    some_old |= now == old_content->second;
    some_new |= now == content;
  }
  return some_old && some_new;
}

// Every file of the new release in place; after an installation (`tidied`) the stale files and
// the staging folder are gone too. A cycle that finds nothing changed deletes nothing.
void expect_new(const fs::path& install, const Releases& r, bool tidied = true) {
  for (const auto& [path, content] : r.new_files) EXPECT_EQ(read_file(install / path), content) << path;
  if (!tidied) return;
  for (const auto& [path, content] : r.old_files) {
    if (!r.new_files.contains(path)) {
      EXPECT_FALSE(fs::exists(install / path)) << path;
    }
  }
  EXPECT_FALSE(fs::exists(install / ".update"));
#ifndef _WIN32
  EXPECT_EQ(fs::status(install / "zarnhollow").permissions() & fs::perms::all, fs::perms(0755));
#endif
}

}  // namespace

TEST(InstallCrash, AKilledInstallationLeavesOldOrNewFilesAndCompletesNextTime) {
  // Thirty trials of two runs each outlast the default lifetime of a test server on a busy machine.
  TestReleaseService service(qlm::testpeer::TestHttpServerOptions{std::nullopt, std::chrono::seconds(280)});
  const Releases releases = make_releases();
  std::vector<ReleaseFile> published;
  for (const auto& [path, content] : releases.new_files) published.push_back({path, content, std::nullopt});
  service.publish("2.0.0", published);
  qlm::testpeer::TempFolder root;
  const fs::path install = root / "install";
  const std::string key = service.key().public_key_hex();
  const std::string first_changed = ".update/assets/d0/f0.dat";  // the first file renamed

  // How long an undisturbed cycle takes, for the range of the kill times.
  install_old(install, releases.old_files);
  const auto started = std::chrono::steady_clock::now();
  {
    Child child(install, service.account_base(), key);
    ASSERT_EQ(child.read_line(), "cycle");
    EXPECT_EQ(child.read_line(), "ready");
    child.wait();
  }
  const auto cycle_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  expect_new(install, releases);

  std::mt19937 random(16);
  int mixed = 0;
  for (int trial = 0; trial < 30; ++trial) {
    install_old(install, releases.old_files);
    const bool during_installation = trial % 2 == 1;
    if (during_installation) {
      // Everything already staged: the run goes straight from hashing to installing.
      for (const auto& [path, content] : releases.new_files) write_file(install / ".update" / path, content);
    }
    {
      Child child(install, service.account_base(), key);
      ASSERT_EQ(child.read_line(), "cycle");
      if (during_installation) {
        // Wait for the first rename, then kill within the next few milliseconds.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (fs::exists(install / first_changed) && std::chrono::steady_clock::now() < give_up) {
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
      } else {
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, cycle_us.count())(random)));
      }
      child.kill_and_wait();
    }
    expect_old_or_new(install, releases, trial);
    if (half_installed(install, releases)) ++mixed;

    Child restarted(install, service.account_base(), key);
    ASSERT_EQ(restarted.read_line(), "cycle");
    // A run killed after its last rename has nothing left to install; the next one then leaves
    // the stale files and the staging folder to the next installation.
    const std::string outcome = restarted.read_line();
    EXPECT_TRUE(outcome == "ready" || outcome == "nothing to do") << "trial " << trial << ": " << outcome;
    restarted.wait();
    expect_new(install, releases, outcome == "ready");
  }
  RecordProperty("killed_half_installed", mixed);
  std::printf("%d of 30 kills left a half-installed release behind\n", mixed);
}
