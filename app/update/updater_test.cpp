/*
 * Runs updater cycles against a test release service and a temporary install folder, and judges
 * them by the reported state, the log text, the request counts and the files left on disk. Most
 * tests publish a release, sometimes alter what is served, and then call run_cycle, which works
 * through the whole cycle before it returns. The altering has to come after the publishing,
 * because it starts from the published manifest or replaces an answer for it. Handlers given to
 * the service run in the middle of a cycle and see the reports at that moment. The tests of
 * start_updater run a real thread instead, so they wait for its report and measure how fast
 * letting go of the handle ends it.
 */
#include "update/updater.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "base/log.hpp"
#include "net/tls_config.hpp"
#include "release/digest.hpp"
#include "testpeer/temp_folder.hpp"
#include "testpeer/test_certificates.hpp"
#include "testpeer/test_world_peer.hpp"
#include "update/install_files.hpp"
#include "update/test_files.hpp"
#include "update/test_release_service.hpp"

using namespace qlm::app;
using qlm::app::testing::kNoLinksHere;
using qlm::app::testing::make_link;
using qlm::app::testing::read_file;
using qlm::app::testing::ReleaseFile;
using qlm::app::testing::system_makes_links;
using qlm::app::testing::TestReleaseService;
using qlm::app::testing::write_file;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace qlm::app {
// GoogleTest finds this function through the namespace of its argument, so it has to stay in
// qlm::app. With it a failed comparison shows text such as Downloading{1.4.0, 1000, 6000} instead
// of raw bytes.
void PrintTo(const UpdateState& state, std::ostream* out) {
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        // The visitor is compiled once for each kind, and constexpr drops the branches of the
        // other kinds. That is what lets a branch name members such as done or message that
        // another kind need not have. A kind without a branch here would print nothing.
        if constexpr (std::is_same_v<Kind, UpdateState::Idle>) *out << "Idle";
        if constexpr (std::is_same_v<Kind, UpdateState::Downloading>) {
          *out << "Downloading{" << kind.version << ", " << kind.done << ", " << kind.total << "}";
        }
        if constexpr (std::is_same_v<Kind, UpdateState::Ready>) *out << "Ready{" << kind.version << "}";
        if constexpr (std::is_same_v<Kind, UpdateState::Failed>) *out << "Failed{" << kind.message << "}";
      },
      state.kind);
}
}  // namespace qlm::app

namespace {

// GoogleTest builds a new fixture for each test, so the folder, the service, the reports and the
// digest cache never carry over from one test to another.
struct UpdaterCycle : ::testing::Test {
  // Takes the service as a parameter so that a test can point a task at a second one.
  // running_version keeps its default, the version of this build, so a release published for such
  // a task must not be older than the build or it is refused.
  UpdaterTask task_for(const TestReleaseService& release_service) {
    UpdaterTask task;
    task.install_dir = install.path();
    task.base_url = release_base_url(release_service.account_base());
    task.public_key_hex = release_service.key().public_key_hex();
    task.shared = shared;
    return task;
  }

  // Members are destroyed in reverse order, so the updater goes first, before the folder and the
  // service that it works with.
  TestReleaseService service;
  qlm::testpeer::TempFolder install;
  std::shared_ptr<UpdaterShared> shared = std::make_shared<UpdaterShared>();
  // The log sink made in SetUp writes into this stream by reference, so the stream has to exist
  // for as long as that sink is in use.
  std::shared_ptr<std::ostringstream> log_lines = std::make_shared<std::ostringstream>();
  std::unique_ptr<Updater> updater;

  void SetUp() override {
    qlm::base::init_logging({"info", "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(*log_lines)});
    // One updater serves the whole test, so later cycles run with the digests cached by earlier
    // ones, as they do in a long-running program.
    updater = std::make_unique<Updater>(task());
  }
  // Runs before the fixture's members are destroyed, so logging is set up anew while the stream
  // behind the old sink still exists.
  void TearDown() override { qlm::base::init_logging({"off", "never", nullptr}); }

  UpdaterTask task() {
    UpdaterTask task = task_for(service);
    // A fixed time makes the names of displaced files predictable: a file moved aside ends in
    // ".old-1765843200123".
    task.clock.unix_ms = [] { return uint64_t{1765843200123}; };
    return task;
  }
  UpdateState state() const { return poll_update_state(*shared); }
  std::string logged() const { return log_lines->str(); }
  // A file that cannot be read gives "(missing)", which no test uses as content. A comparison then
  // fails with a clear text, and a missing file is not confused with an empty one.
  std::string installed(const std::string& path) const {
    return read_file(install / path).value_or("(missing)");
  }
};

// The signed manifest of this build's platform.
const std::string kManifestTarget = "/api/client/" + std::string(kReleasePlatform) + "/latest.json";

// The number is the file's share of the download progress in bytes and is unrelated to the length
// of the content: "new program" has 11 bytes but counts 1000. The three numbered files add up to
// the 6000 that the first test expects.
const std::vector<ReleaseFile> kRelease14 = {
    {"zarnhollow", "new program", 1000},
    {"assets/manifest.json", "{\"new\": true}", 2000},
    {"assets/sprites/tiles.png", "new tiles", 3000},
    {"assets/fonts/regular.ttf", "unchanged font", std::nullopt},
};

}  // namespace

// Covers the whole way of a release: three of its four files are absent or differ, and the font is
// already equal and must be left out of the download and of the total.
TEST_F(UpdaterCycle, ThreeChangedFilesAreDownloadedVerifiedAndInstalled) {
  write_file(install / "zarnhollow", "old program");
  // The new program arrives as a different file, so the mode of the old one has to be carried
  // over. The check further down would catch a program that lost its execute bits.
  fs::permissions(install / "zarnhollow", fs::perms(0755));
  write_file(install / "assets" / "manifest.json", "{}");
  write_file(install / "assets" / "fonts" / "regular.ttf", "unchanged font");
  service.publish("1.4.0", kRelease14);
  std::vector<UpdateState> seen;  // the report at the moment each blob is asked for
  service.on_request([&](const std::string& target) {
    // Requests for the manifest and its signature are left out, so the list holds one report per
    // blob.
    if (target.find("/blobs/") != std::string::npos) seen.push_back(poll_update_state(*shared));
  });

  // The 6000 bytes to fetch are 5.86 units of 1024, and the log line checked next shows them as 5
  // KB.
  updater->run_cycle();

  EXPECT_THAT(logged(),
              HasSubstr("quillmoor::update: updates: 1.4.0 has 3 changed files (5 KB to download)"));
  EXPECT_THAT(logged(), HasSubstr("updates: 1.4.0 is in place"));
  // A file is counted once it is done, not while it is on its way: 0 before the program, 1000
  // after it, and 1000 + 2000 = 3000 before the tiles. The full 6000 does not show up here because
  // no blob is asked for after the last file.
  const std::vector<UpdateState> expected = {{UpdateState::Downloading{"1.4.0", 0, 6000}},
                                             {UpdateState::Downloading{"1.4.0", 1000, 6000}},
                                             {UpdateState::Downloading{"1.4.0", 3000, 6000}}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  for (const ReleaseFile& file : kRelease14) EXPECT_EQ(installed(file.path), file.content) << file.path;
#ifndef _WIN32
  EXPECT_EQ(fs::status(install / "zarnhollow").permissions() & fs::perms::all, fs::perms(0755));
#endif
  EXPECT_FALSE(fs::exists(install / ".update"));
  // The font's digest matches the installed file, so its blob is never requested.
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("unchanged font")), 0u);
  ASSERT_TRUE(copy_release(*shared));
  EXPECT_EQ(copy_release(*shared)->version, "1.4.0");

  // Nothing changed: the manifest is fetched and republished, nothing else happens.
  log_lines->str("");
  service.publish("1.4.0", kRelease14);
  updater->run_cycle();
  EXPECT_EQ(logged(), "");
  // The Ready of the first cycle stays, although this cycle had nothing to install. Falling back
  // to Idle would hide that an update is waiting to be started.
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  EXPECT_EQ(service.requests_for(kManifestTarget), 2u);
  // The count covers both cycles, so 1 means that the second did not download the program again.
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("new program")), 1u);
}

// The files are in place before the first cycle, so there is nothing to report as installed. This
// is the difference from the repeated cycle of the test before, where Ready was already set.
TEST_F(UpdaterCycle, AnUnchangedInstallReportsNothing) {
  for (const ReleaseFile& file : kRelease14) write_file(install / file.path, file.content);
  service.publish("1.4.0", kRelease14);
  updater->run_cycle();
  EXPECT_EQ(logged(), "");
  EXPECT_EQ(state(), UpdateState{UpdateState::Idle{}});
  // The release is shared with the main thread even when no file changed. The empty release stands
  // in when there is none, so the comparison fails instead of reading an absent value.
  EXPECT_EQ(copy_release(*shared).value_or(qlm::release::Release{}).version, "1.4.0");
  // Touched but equal: hashed again, found equal, not downloaded.
  fs::last_write_time(install / "zarnhollow",
                      fs::last_write_time(install / "zarnhollow") + std::chrono::seconds(9));
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Idle{}});
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("new program")), 0u);
}

// Clean-up belongs to an installation. A cycle that finds the files equal ends before it, even
// when there are staged or stale files it could remove.
TEST_F(UpdaterCycle, ACycleWithoutChangesDeletesNothing) {
  // Left by an installation cut short after its last rename.
  for (const ReleaseFile& file : kRelease14) write_file(install / file.path, file.content);
  write_file(install / ".update" / "assets" / "left.png", "staged");
  write_file(install / "assets" / "stale.png", "stale");
  service.publish("1.4.0", kRelease14);
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Idle{}});
  EXPECT_EQ(logged(), "");
  EXPECT_EQ(read_file(install / ".update" / "assets" / "left.png"), "staged");
  EXPECT_EQ(installed("assets/stale.png"), "stale");

  // The next installation clears both.
  std::vector<ReleaseFile> newer = kRelease14;
  // Changing the program alone is enough: one changed file makes 1.4.1 an installation, and the
  // clean-up that follows covers the whole asset folder and the staging folder.
  newer[0].content = "newer program";
  service.publish("1.4.1", newer);
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.1"}});
  EXPECT_FALSE(fs::exists(install / ".update"));
  EXPECT_FALSE(fs::exists(install / "assets" / "stale.png"));
}

TEST_F(UpdaterCycle, OlderReleasesAndReleasesForAnotherPlatformAreRefused) {
  write_file(install / "zarnhollow", "old program");
  const std::string own(kReleasePlatform);
  const std::string other = own == "linux" ? "windows" : "linux";
  // The platform has to match exactly, so "Linux" is refused where "linux" is expected.
  const std::string capitalised = char(std::toupper(own[0])) + own.substr(1);
  // In the second case 1.1.99 is older than 1.2.8 although 99 is more than 8, because the middle
  // number is compared before the last.
  struct Case {
    std::string version, platform_field, error;
  } cases[] = {
      {"1.2.7", own, "the release 1.2.7 is older than the running version 1.2.8"},
      {"1.1.99", own, "the release 1.1.99 is older than the running version 1.2.8"},
      {"1.4.0", other, "the release 1.4.0 is for the platform \"" + other + "\", not \"" + own + "\""},
      {"1.4.0", capitalised,
       "the release 1.4.0 is for the platform \"" + capitalised + "\", not \"" + own + "\""},
  };
  UpdaterTask running = task();
  // Pinned here so that the refusals do not depend on the version this build happens to have.
  running.running_version = "1.2.8";
  Updater at_128(running);
  for (const Case& c : cases) {
    // Signed and served from this platform's folder: only what it says inside is wrong.
    service.publish(c.version, {{"zarnhollow", "replayed program", std::nullopt}});
    std::string manifest = service.manifest();
    const std::string field = "\"platform\": \"" + own + "\"";
    // The search text has to match the service's formatting to the character. If it were not
    // found, replace would get an invalid position and throw, so a change of format ends the test
    // instead of leaving the manifest unaltered.
    manifest.replace(manifest.find(field), field.size(), "\"platform\": \"" + c.platform_field + "\"");
    // The altered text gets a signature of its own. With the old one the cycle would stop at the
    // signature check and never reach the version or the platform.
    service.publish_manifest(manifest);
    at_128.run_cycle();
    EXPECT_EQ(state(), UpdateState{UpdateState::Failed{c.error}}) << c.version;
    EXPECT_EQ(installed("zarnhollow"), "old program");
    EXPECT_FALSE(copy_release(*shared)) << "a refused release is not shown";
  }
  // The refusal comes before any download or staging, so neither a blob request nor a staging
  // folder may be seen.
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("replayed program")), 0u);
  EXPECT_FALSE(fs::exists(install / ".update"));

  // The same version again is no rollback: it repairs the install.
  service.publish("1.2.8", {{"zarnhollow", "program 1.2.8", std::nullopt}});
  // The bound is strict: 1.2.7 is older than 1.2.8 and refused, while 1.2.8 itself passes and
  // replaces a file that differs.
  at_128.run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.2.8"}});
  EXPECT_EQ(installed("zarnhollow"), "program 1.2.8");
}

#ifdef _WIN32
TEST_F(UpdaterCycle, TheLockFileIsHiddenFromExplorerAlsoWhenAnEarlierVersionLeftItVisible) {
  const fs::path lock = install / std::string(kLockFileName);
  write_file(lock, "");
  // Clears the hidden attribute, so that the file looks like one that was created visible.
  SetFileAttributesW(lock.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (GetFileAttributesW(lock.c_str()) & FILE_ATTRIBUTE_HIDDEN)
    GTEST_SKIP() << "this system shows every name that starts with a dot as hidden (Wine)";
  // Nothing is published, so the cycle fails at the manifest. The lock is taken before that, which
  // is why the attribute can be checked after a failed cycle.
  updater->run_cycle();
  const DWORD attributes = GetFileAttributesW(lock.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  // A lock file that is already there must not be taken for a sign that the folder cannot be
  // written.
  EXPECT_FALSE(shared->folder_not_writable);
}
#endif

// Both updaters live in one process here, so the lock has to keep out a second holder inside the
// same process too. A lock that belongs to the process as a whole, such as a POSIX record lock,
// would let the second one in.
TEST_F(UpdaterCycle, ASecondUpdaterOnTheSameFolderSkipsItsCycle) {
  service.publish("1.4.0", {{"zarnhollow", "new program", std::nullopt}});
  auto second_shared = std::make_shared<UpdaterShared>();
  UpdaterTask second_task = task();
  // Its own shared state keeps the reports of the two updaters apart, so a skipped cycle can be
  // told from the work of the first.
  second_task.shared = second_shared;
  Updater second(second_task);
  // The second updater runs while the first is in the middle of its cycle.
  bool ran = false;
  service.on_request([&](const std::string& target) {
    // The flag is set before the second cycle starts. Later requests, including those the second
    // updater would send if it were not kept out, therefore cannot start it again from inside the
    // handler.
    if (ran || target.find("/blobs/") == std::string::npos) return;
    ran = true;
    // A displaced program of the other process stays while the first updater holds the folder.
    write_file(install / "zarnhollow.old-5", "displaced");
    second.run_cycle();
    EXPECT_TRUE(fs::exists(install / "zarnhollow.old-5"));
  });
  updater->run_cycle();
  // Without this the checks inside the handler could be left out unnoticed, if no blob was ever
  // asked for.
  ASSERT_TRUE(ran);
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  // A skipped cycle is no failure: the second updater stays Idle, holds no release, and has not
  // even asked for the manifest.
  EXPECT_EQ(poll_update_state(*second_shared), UpdateState{UpdateState::Idle{}});
  EXPECT_FALSE(copy_release(*second_shared));
  EXPECT_EQ(service.requests_for(kManifestTarget), 1u);

  // Once the first is done, the lock is free again.
  service.on_request(nullptr);
  second.run_cycle();
  EXPECT_FALSE(fs::exists(install / "zarnhollow.old-5"));
  EXPECT_EQ(service.requests_for(kManifestTarget), 2u);
  EXPECT_TRUE(copy_release(*second_shared));
}

TEST_F(UpdaterCycle, LinksInTheStagingFolderAreNotFollowed) {
  if (!system_makes_links()) GTEST_SKIP() << kNoLinksHere;
  qlm::testpeer::TempFolder outside;
  std::error_code error;
  write_file(outside / "victim", "keep me");
  write_file(install / "zarnhollow", "old program");
  fs::create_directories(install / ".update");
  // A link at the staged path: replaced, never written through or hashed through.
  ASSERT_TRUE(make_link(outside / "victim", install / ".update" / "zarnhollow", false));
  service.publish("1.4.0", {{"zarnhollow", "new program", std::nullopt}});
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  EXPECT_EQ(installed("zarnhollow"), "new program");
  // The content check alone would not do: reading goes through a link, so a link moved into place
  // could show the right content. The status of the name itself tells them apart.
  EXPECT_FALSE(fs::is_symlink(status_no_follow(install / "zarnhollow", error)));
  EXPECT_EQ(read_file(outside / "victim"), "keep me");

  // A staged link whose target holds the right content is not taken for a staged file either.
  write_file(outside / "same", "program 1.5");
  fs::create_directories(install / ".update");
  ASSERT_TRUE(make_link(outside / "same", install / ".update" / "zarnhollow", false));
  service.publish("1.5.0", {{"zarnhollow", "program 1.5", std::nullopt}});
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.5.0"}});
  EXPECT_FALSE(fs::is_symlink(status_no_follow(install / "zarnhollow", error)));
  // One request shows that the file was downloaded, although the link already led to content with
  // the right digest.
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("program 1.5")), 1u);

  // ".update" itself as a link: refused before anything is written (the Ready of 1.5 stands).
  ASSERT_TRUE(make_link(outside.path(), install / ".update", true));
  service.publish("1.6.0", {{"zarnhollow", "program 1.6", std::nullopt}});
  // Emptied so that the text found below comes from this cycle. The log is the place to look,
  // because the state still says Ready for 1.5.0.
  log_lines->str("");
  updater->run_cycle();
  EXPECT_THAT(logged(), HasSubstr("updates: zarnhollow: " + (install / ".update").string() + " is a symbolic link"));
  EXPECT_EQ(installed("zarnhollow"), "program 1.5");
  EXPECT_EQ(read_file(outside / "victim"), "keep me");
  // Staging through the link would have put the new program here.
  EXPECT_FALSE(fs::exists(outside / "zarnhollow"));
}

// If A.png and a.png are one file with two listed contents, installing one undoes the other. A
// later cycle would find a difference again and download without end, so such a release is refused
// as a whole.
TEST_F(UpdaterCycle, NamesThatAreOneFileOnWindowsCannotLoop) {
  UpdaterTask blind = task();
  // Set by hand so that the rules for a case-blind file system are tested on other systems as
  // well.
  blind.name_matching = qlm::release::NameMatching::case_blind;
  Updater windows_like(blind);
  struct Case {
    std::vector<ReleaseFile> files;
    std::string error;
  };
  const Case cases[] = {
      {{{"assets/A.png", "1", std::nullopt}, {"assets/a.png", "2", std::nullopt}},
       "assets/a.png: the release names this file twice"},
      {{{".UPDATE/x", "1", std::nullopt}}, ".UPDATE/x: the staging folder's name"},
      {{{".Update.Lock", "1", std::nullopt}}, ".Update.Lock: the name of the updater's lock file"},
      {{{"assets/x.png.", "1", std::nullopt}}, "assets/x.png.: a segment ends with a dot or a space, which Windows drops"},
      {{{"assets/x.png::$DATA", "1", std::nullopt}}, "assets/x.png::$DATA: a character that Windows file names cannot hold"},
      {{{"assets/aux.png", "1", std::nullopt}}, "assets/aux.png: a Windows device name"},
  };
  for (const Case& c : cases) {
    service.publish("1.4.0", c.files);
    windows_like.run_cycle();
    EXPECT_EQ(state(), UpdateState{UpdateState::Failed{c.error}});
    // The names are checked before anything is written, so the folder for the listed assets is not
    // even created.
    EXPECT_FALSE(fs::exists(install / "assets"));
  }

  // The clean-up compares as the file system does: a listed file under another case is the
  // listed file, not a stale one.
  write_file(install / "assets" / "Tiles.PNG", "tiles");
  write_file(install / "assets" / "stale.png", "stale");
  service.publish("1.4.0", {{"zarnhollow", "new program", std::nullopt}, {"assets/tiles.png", "tiles", std::nullopt}});
  windows_like.run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  // Where the file system tells case apart, tiles.png is installed beside this file. Tiles.PNG
  // must still survive, because the clean-up goes by name_matching and so takes it for the listed
  // file.
  EXPECT_TRUE(fs::exists(install / "assets" / "Tiles.PNG"));
  EXPECT_FALSE(fs::exists(install / "assets" / "stale.png"));
}

TEST_F(UpdaterCycle, ADigestThatIsNotLowercaseHexNeverReachesAnAddress) {
  service.publish("1.4.0", {{"zarnhollow", "new program", std::nullopt}});
  const std::string digest = qlm::release::sha256_hex("new program");
  const std::string published = service.manifest();
  // Three ways to be wrong: text that would lead the address to another place, 63 digits instead
  // of 64, and the right length with a capital letter in front.
  for (const std::string& forged : {std::string("../../latest.json?"), digest.substr(0, 63),
                                    "A" + digest.substr(1)}) {
    // Starts again from the published text, because after one replacement the real digest is no
    // longer there to be found.
    std::string manifest = published;
    manifest.replace(manifest.find(digest), digest.size(), forged);
    service.publish_manifest(manifest);
    updater->run_cycle();
    EXPECT_EQ(state(),
              UpdateState{UpdateState::Failed{"zarnhollow: the digest is not 64 lowercase hexadecimal digits"}})
        << forged;
  }
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("new program")), 0u);
  EXPECT_FALSE(fs::exists(install / "zarnhollow"));
}

// Nothing has been published yet, so the manifest request itself fails. The same text, with the
// full address, goes to the log and into the report.
TEST_F(UpdaterCycle, AManifestThatIsNotPublishedFailsTheCycle) {
  updater->run_cycle();
  const std::string error =
      service.client_base() + std::string(kReleasePlatform) + "/latest.json: not published";
  EXPECT_THAT(logged(), HasSubstr("warning quillmoor::update: updates: " + error));
  EXPECT_EQ(state(), UpdateState{UpdateState::Failed{error}});
  EXPECT_FALSE(copy_release(*shared));
  // Only this platform's folder is read.
  service.publish("1.4.0", kRelease14, kReleasePlatform == "linux" ? "windows" : "linux");
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Failed{error}});
}

TEST_F(UpdaterCycle, SignatureFailuresInstallNothing) {
  service.publish("1.4.0", kRelease14);
  // The added space changes the signed bytes while the signature stays that of the original text.
  // The JSON would still read the same, so it is the signature that has to catch this.
  service.answer(kManifestTarget, 200, service.manifest() + " ");
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Failed{"the release's signature doesn't match"}});
  EXPECT_FALSE(copy_release(*shared));
  service.answer(kManifestTarget + ".sig", 200, "\xff\xfe");
  updater->run_cycle();
  // The altered manifest is still being served, yet the error differs from the one before: the
  // form of the signature is checked before it is compared with the text.
  EXPECT_EQ(state(), UpdateState{UpdateState::Failed{"bad signature"}});
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("new program")), 0u);
  EXPECT_FALSE(fs::exists(install / "zarnhollow"));
}

TEST_F(UpdaterCycle, ABlobWithTheWrongContentInstallsNothingAndIsFetchedAgain) {
  write_file(install / "zarnhollow", "old program");
  service.publish("1.4.0", kRelease14);
  // This is a proper gzip stream, so decompression succeeds and the digest of the content has to
  // refuse it. The answer further down fails one step earlier, in the decompression.
  service.answer(TestReleaseService::blob_target("new tiles"), 200, qlm::release::testing::gzip("bad tiles"));
  updater->run_cycle();
  EXPECT_EQ(
      state(),
      UpdateState{UpdateState::Failed{"assets/sprites/tiles.png: the download doesn't match the release"}});
  // The new program was downloaded and verified but stays in staging. Moving files into place
  // begins after the whole release is staged, so one bad blob leaves the install as it was.
  EXPECT_EQ(installed("zarnhollow"), "old program");
  EXPECT_FALSE(fs::exists(install / "assets" / "sprites" / "tiles.png"));
  // The rejected file is removed, while verified ones stay in staging for the next cycle.
  EXPECT_FALSE(fs::exists(install / ".update" / "assets" / "sprites" / "tiles.png"));

  service.answer(TestReleaseService::blob_target("new tiles"), 200, "not gzip at all");
  updater->run_cycle();
  // What follows the file name is left open, since that part describes the decompression error.
  EXPECT_THAT(std::get<UpdateState::Failed>(state().kind).message,
              ::testing::StartsWith("assets/sprites/tiles.png: "));
  EXPECT_EQ(installed("zarnhollow"), "old program");
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("new tiles")), 2u);
  // The staged files that did verify are not fetched again.
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("new program")), 1u);
}

TEST_F(UpdaterCycle, ContentLongerThanItsDeclaredSizeIsRefused) {
  service.publish("1.4.0", {{"zarnhollow", "new program", std::nullopt}});
  std::string manifest = service.manifest();
  // The text "size": 11 with its quotes and space is 10 characters long, and 11 is the length of
  // "new program". The digest still fits the 11 bytes served, so it is the declared size of 3 that
  // has to stop them.
  manifest.replace(manifest.find("\"size\": 11"), 10, "\"size\": 3");
  service.publish_manifest(manifest);
  updater->run_cycle();
  EXPECT_THAT(std::get<UpdateState::Failed>(state().kind).message, HasSubstr("longer than the 3 bytes"));
  EXPECT_FALSE(fs::exists(install / "zarnhollow"));
}

TEST_F(UpdaterCycle, NamesThatLeaveTheInstallFolderAreRefused) {
  qlm::testpeer::TempFolder outside;
  // The shared temporary folder may hold an "x" of someone else's.
  const fs::path beside = install.path().parent_path() / "x";
  // Compared with the state afterwards, so that a file which was there before does not fail the
  // test.
  const bool there_before = fs::exists(beside);
  // A step up, an absolute path, a backslash, a step up hidden behind a folder, and a drive
  // letter. They are refused on Linux too, although some of them would be ordinary file names
  // there.
  for (const std::string& path : {std::string("../x"), (outside / "x").string(), std::string("assets\\x"),
                                  std::string("a/../../x"), std::string("C:x")}) {
    service.publish("1.4.0", {{"zarnhollow", "new program", std::nullopt}, {path, "escaped", std::nullopt}});
    updater->run_cycle();
    // state() returns by value and the pointer taken next leads into that value, so the report has
    // to be kept in a variable.
    const UpdateState report = state();
    const auto* failed = std::get_if<UpdateState::Failed>(&report.kind);
    ASSERT_TRUE(failed) << path;
    // The message carries the name as escape_for_log writes it, so the expected text goes through
    // the same function.
    EXPECT_THAT(failed->message, ::testing::StartsWith(qlm::base::escape_for_log(path) + ": ")) << path;
    // The first file has a proper name but is not installed either: one bad name refuses the
    // release as a whole.
    EXPECT_FALSE(fs::exists(install / "zarnhollow")) << path;
    EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("escaped")), 0u);
  }
  EXPECT_EQ(fs::exists(beside), there_before);
  EXPECT_FALSE(fs::exists(outside / "x"));

  // Names that the updater's own clean-up would delete again.
  struct Case {
    std::vector<ReleaseFile> files;
    std::string error;
  };
  // The last name has the form that a file moved aside gets, a name followed by ".old-" and a
  // number.
  const Case cases[] = {
      {{{"a", "1", std::nullopt}, {"a", "2", std::nullopt}}, "a: the release names this file twice"},
      {{{".update/a", "1", std::nullopt}}, ".update/a: the staging folder's name"},
      {{{"zarnhollow.old-17", "1", std::nullopt}}, "zarnhollow.old-17: the name of a displaced file"},
  };
  for (const Case& c : cases) {
    service.publish("1.4.0", c.files);
    updater->run_cycle();
    EXPECT_EQ(state(), UpdateState{UpdateState::Failed{c.error}});
  }
}

TEST_F(UpdaterCycle, ANameThroughALinkLeavesTheInstallFolder) {
  if (!system_makes_links()) GTEST_SKIP() << kNoLinksHere;
  qlm::testpeer::TempFolder outside;
  // The name plugins/x looks harmless by itself. What leads it outside is a folder on the disk, so
  // checking the text of the name is not enough.
  ASSERT_TRUE(make_link(outside.path(), install / "plugins", true));
  service.publish("1.4.0", {{"plugins/x", "escaped", std::nullopt}});
  updater->run_cycle();
  EXPECT_THAT(std::get<UpdateState::Failed>(state().kind).message, HasSubstr("symbolic link"));
  EXPECT_FALSE(fs::exists(outside / "x"));
}

TEST_F(UpdaterCycle, AssetCleanUpSparesLinksAndFolders) {
  qlm::testpeer::TempFolder elsewhere;
  write_file(elsewhere / "precious" / "photo.png", "keep me");
  write_file(elsewhere / "note.txt", "keep me too");
  write_file(install / "assets" / "stale.png", "stale");
  write_file(install / "assets" / "old" / "stale.xml", "stale");
  // Differs from the release's manifest.json in case alone, so it is a stale file where the file
  // system tells case apart.
  write_file(install / "assets" / "Manifest.json", "wrong case");
  write_file(install / "notes.txt", "outside the asset folder");
  fs::create_directories(install / "assets" / "empty");
  const bool links = system_makes_links();  // kNoLinksHere otherwise
  std::error_code error;
  // The test goes on without links instead of being skipped, so the checks on files and folders
  // still run on such a system.
  if (links) {
    ASSERT_TRUE(make_link(elsewhere / "precious", install / "assets" / "linked", true));
    ASSERT_TRUE(make_link(elsewhere / "note.txt", install / "assets" / "note-link.txt", false));
  }

  service.publish("1.4.0", kRelease14);
  updater->run_cycle();
  // An assertion, because the clean-up runs after an installation and the checks below would mean
  // nothing without one.
  ASSERT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  EXPECT_FALSE(fs::exists(install / "assets" / "stale.png"));
  EXPECT_FALSE(fs::exists(install / "assets" / "old" / "stale.xml"));
#ifndef _WIN32  // a case-blind file system: the same file as the release's manifest.json
  EXPECT_FALSE(fs::exists(install / "assets" / "Manifest.json"));
#endif
  // The clean-up deletes files and leaves folders standing, both the one it has just emptied and
  // the one that was empty before.
  EXPECT_TRUE(fs::is_directory(install / "assets" / "old"));
  EXPECT_TRUE(fs::is_directory(install / "assets" / "empty"));
  EXPECT_EQ(installed("notes.txt"), "outside the asset folder");
  if (links) {
    EXPECT_TRUE(fs::is_symlink(status_no_follow(install / "assets" / "linked", error)));
    EXPECT_TRUE(fs::is_symlink(status_no_follow(install / "assets" / "note-link.txt", error)));
  }
  // Followed through the link, this would look like the unlisted asset assets/linked/photo.png and
  // be deleted.
  EXPECT_EQ(read_file(elsewhere / "precious" / "photo.png"), "keep me");
  EXPECT_EQ(read_file(elsewhere / "note.txt"), "keep me too");
}

TEST_F(UpdaterCycle, AFailedInstallationIsCompletedFromTheStagedFiles) {
  // The release needs a folder of this name. Staging still succeeds, since it works below
  // ".update", and the conflict shows when the file is moved into place.
  write_file(install / "blocker", "a file where a folder must go");
  const std::vector<ReleaseFile> files = {{"zarnhollow", "new program", std::nullopt},
                                          {"blocker/inner.dat", "inner", std::nullopt}};
  service.publish("1.4.0", files);
  updater->run_cycle();
  const UpdateState report = state();
  const auto* failed = std::get_if<UpdateState::Failed>(&report.kind);
  ASSERT_TRUE(failed);
  EXPECT_THAT(failed->message, ::testing::StartsWith("blocker/inner.dat: "));
  EXPECT_EQ(installed("zarnhollow"), "new program");  // installation had begun
  // The file that could not be moved stays staged, which lets the next cycle finish without a
  // download.
  EXPECT_TRUE(fs::exists(install / ".update" / "blocker" / "inner.dat"));

  fs::remove(install / "blocker");
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  EXPECT_EQ(installed("blocker/inner.dat"), "inner");
  // One request over both cycles: the second took the staged file after checking it again.
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("inner")), 1u);
  EXPECT_FALSE(fs::exists(install / ".update"));
}

TEST_F(UpdaterCycle, ReadyStandsThroughANewerDownloadButNotThroughAHalfInstall) {
  service.publish("1.4.0", {{"zarnhollow", "program 1.4", std::nullopt}});
  updater->run_cycle();
  ASSERT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});

  // A newer release whose download fails: the installed 1.4.0 is intact and stays Ready.
  service.publish("1.5.0", {{"zarnhollow", "program 1.5", std::nullopt}});
  // The manifest stays valid and signed while its blob is gone, so the cycle fails during the
  // download, before the installed files are touched.
  service.remove(TestReleaseService::blob_target("program 1.5"));
  std::vector<UpdateState> seen;
  service.on_request([&](const std::string&) { seen.push_back(poll_update_state(*shared)); });
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  // The progress of the newer download is not shown either: Downloading would replace the Ready
  // that the user can still act on.
  for (const UpdateState& report : seen) EXPECT_EQ(report, UpdateState{UpdateState::Ready{"1.4.0"}});

  // A newer release that fails half-way through its installation: no longer Ready.
  write_file(install / "blocker", "x");
  service.publish("1.6.0", {{"zarnhollow", "program 1.6", std::nullopt}, {"blocker/x", "x", std::nullopt}});
  updater->run_cycle();
  EXPECT_EQ(installed("zarnhollow"), "program 1.6");
  // The program is already from 1.6.0 while another file is missing. Ready for 1.4.0 would now
  // promise a set of files that is no longer there.
  EXPECT_TRUE(std::holds_alternative<UpdateState::Failed>(state().kind));

  fs::remove(install / "blocker");
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.6.0"}});
}

// While the claim is held the installed files must not change, or the version being started could
// be made up of files from two releases.
TEST_F(UpdaterCycle, ANewerReleaseWaitsWhileTheInstalledOneIsBeingStarted) {
  service.publish("1.4.0", {{"zarnhollow", "program 1.4", std::nullopt}});
  updater->run_cycle();
  qlm::base::Result<InstallClaim, ClaimRefusal> claim = claim_installed_release(shared);
  ASSERT_TRUE(claim);

  service.publish("1.5.0", {{"zarnhollow", "program 1.5", std::nullopt}});
  // Downloading and staging go on under the claim, and the move into place is what waits. The
  // single blob request counted at the end covers both cycles and shows this.
  updater->run_cycle();
  EXPECT_EQ(installed("zarnhollow"), "program 1.4");
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  EXPECT_THAT(logged(), HasSubstr("updates: 1.5.0 waits while the installed version starts"));

  { InstallClaim given_back = std::move(*claim); }
  // The claim was moved into a variable that ended with its block, which gave it back, so this
  // cycle may install.
  updater->run_cycle();
  EXPECT_EQ(installed("zarnhollow"), "program 1.5");
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.5.0"}});
  EXPECT_EQ(service.requests_for(TestReleaseService::blob_target("program 1.5")), 1u) << "the staged file waited";
}

TEST_F(UpdaterCycle, AFileThatCannotBeReplacedIsMovedAside) {
  write_file(install / "tool" / "part", "a folder in the way");  // a rename cannot replace it
  service.publish("1.4.0", {{"tool", "new tool", std::nullopt}});
  updater->run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  EXPECT_EQ(installed("tool"), "new tool");
  // The obstacle is renamed with its contents rather than deleted. The number is the fixture's
  // fixed clock in milliseconds.
  EXPECT_EQ(read_file(install / "tool.old-1765843200123" / "part"), "a folder in the way");
}

TEST_F(UpdaterCycle, WorksOverTls) {
  qlm::testpeer::TempFolder folder;
  // The certificate has to name the address that the updater connects to, or the check would fail
  // even with a trusted authority.
  auto certificates = qlm::testpeer::make_test_certificates(folder.path(), {"127.0.0.1"});
  ASSERT_TRUE(certificates) << certificates.error().text;
  TestReleaseService secure(qlm::testpeer::TestHttpServerOptions{
      qlm::testpeer::TestTlsFiles{certificates->cert_file, certificates->key_file}});
  secure.publish("1.4.0", {{"zarnhollow", "new program", std::nullopt}});
  UpdaterTask secure_task = task_for(secure);
  // Makes sure that the test really goes over TLS and does not pass over plain HTTP.
  ASSERT_THAT(secure_task.base_url, ::testing::StartsWith("https://"));

  // Without the test authority the certificate is not trusted.
  secure_task.tls = qlm::net::build_tls_client_config(std::nullopt);
  Updater untrusting(secure_task);
  untrusting.run_cycle();
  EXPECT_TRUE(std::holds_alternative<UpdateState::Failed>(state().kind));

  secure_task.tls = qlm::net::build_tls_client_config(certificates->ca_file.string());
  // A second updater is needed because each keeps the task it was built with, so a later change to
  // secure_task does not reach the first.
  Updater trusting(secure_task);
  trusting.run_cycle();
  EXPECT_EQ(state(), UpdateState{UpdateState::Ready{"1.4.0"}});
  EXPECT_EQ(installed("zarnhollow"), "new program");
}

TEST_F(UpdaterCycle, StartUpdaterDecidesWhetherUpdatesRun) {
  UpdaterLaunch launch;
  launch.exe_path = install / "zarnhollow";
  launch.public_key_hex = service.key().public_key_hex();
  launch.args = {"--no-update"};
  // Two reasons apply here, since "--no-update" is given and the asset manifest is missing. The
  // message names the missing build, so that check comes first.
  EXPECT_FALSE(start_updater(service.account_base(), launch));
  EXPECT_THAT(logged(), HasSubstr("updates: off (not a published build)"));
  EXPECT_THAT(logged(), ::testing::Not(HasSubstr("--no-update")));

  write_file(install / "assets" / "manifest.json", "{}");
  EXPECT_FALSE(start_updater(service.account_base(), launch));
  EXPECT_THAT(logged(), HasSubstr("updates: off (--no-update)"));

  // An unrelated argument does not turn updates off, so this start gets as far as the check for
  // the key.
  launch.args = {"--stay"};
  launch.public_key_hex.clear();
  EXPECT_FALSE(start_updater(service.account_base(), launch));
  EXPECT_THAT(logged(), HasSubstr("updates: off (this build has no release key)"));

  launch.exe_path.clear();
  EXPECT_FALSE(start_updater(service.account_base(), launch));

  // On: the thread runs its first cycle at once.
  launch.exe_path = install / "zarnhollow";
  launch.public_key_hex = service.key().public_key_hex();
  // Left in place for the thread to remove, as a program moved aside by an earlier update would
  // be.
  write_file(install / "zarnhollow.old-77", "displaced");
  service.publish("1.4.0", {{"zarnhollow", "new program", std::nullopt}});
  auto handle = start_updater(service.account_base(), launch);
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->exe_path, install / "zarnhollow");
  // Waits up to 500 times 10 ms, about 5 s, and ends as soon as the release is in place. The
  // report is read from the handle's shared state, because the launch has no field to pass in the
  // fixture's.
  for (int i = 0; i < 500 && !poll_update_state(*handle->shared).is_ready(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(poll_update_state(*handle->shared), UpdateState{UpdateState::Ready{"1.4.0"}});
  EXPECT_EQ(installed("zarnhollow"), "new program");
  EXPECT_FALSE(fs::exists(install / "zarnhollow.old-77"));

  // Letting go of the handle cuts the pause before the next cycle short and joins the thread.
  const auto letting_go = std::chrono::steady_clock::now();
  handle.reset();
  // The pause between cycles is 300 s, so 3 s can be met when the stop wakes the thread but not
  // when the pause runs out by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - letting_go, std::chrono::seconds(3));
}

TEST_F(UpdaterCycle, LettingGoOfTheHandleStopsARequestTheServerNeverAnswers) {
  // This peer takes connections but sends nothing, which leaves the updater waiting inside a
  // request. That is a different place to be stopped in than the pause between cycles.
  auto silent = qlm::testpeer::TestWorldPeer::start(std::chrono::seconds(30));
  ASSERT_TRUE(silent.ok());
  write_file(install / "assets" / "manifest.json", "{}");
  UpdaterLaunch launch;
  launch.exe_path = install / "zarnhollow";
  launch.public_key_hex = service.key().public_key_hex();
  auto handle = start_updater(fmt::format("http://127.0.0.1:{}", (*silent)->port()), launch);
  ASSERT_TRUE(handle);
  const auto link = (*silent)->accept(std::chrono::seconds(5));  // the manifest request, never answered
  ASSERT_TRUE(link);
  // An accepted connection does not mean that the request is under way yet. The short wait gives
  // the thread time to send it and to block on the answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const auto letting_go = std::chrono::steady_clock::now();
  handle.reset();
  // A bound that only a hang misses.
  EXPECT_LT(std::chrono::steady_clock::now() - letting_go, std::chrono::seconds(3));
  EXPECT_EQ(state(), UpdateState{UpdateState::Idle{}});
  // Checked after the handle is gone, when the thread has been joined and can log nothing more.
  EXPECT_THAT(logged(), ::testing::Not(HasSubstr("updates: http")));  // a stop is no failure
}

namespace {

// gzip of `size` zero bytes, made a slice at a time: about a thousandth of the size.
std::string gzip_of_zeros(uint64_t size) {
  // Zeroed because zlib reads the allocator fields before it sets up the stream, and null there
  // selects its own allocator.
  z_stream stream{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
  // format.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // One slice of 1 MiB is fed in again and again, so the full content never exists in memory.
  const std::string zeros(1 << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  // Has no condition and ends when zlib reports the end of the stream. For 256 MiB there are 256
  // passes: the last brings the rest to 0 and so asks for Z_FINISH. A size of 0 finishes in its
  // first pass and gives a valid empty stream.
  for (uint64_t left = size;;) {
    const uInt take = static_cast<uInt>(std::min<uint64_t>(left, zeros.size()));
    left -= take;
    // The cast is needed because zlib declares its input pointer without const; deflate does not
    // write to it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = take;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int code = Z_OK;
    // A full buffer means that more output may be waiting, so deflate is called again with an
    // empty one. Space left over means that the slice has been taken in, and the next one may
    // replace it.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      code = deflate(&stream, flush);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    if (code == Z_STREAM_END) break;
  }
  deflateEnd(&stream);
  return out;
}

// The process's peak resident memory since the last reset, in KiB (Linux), and the reset.
std::optional<uint64_t> peak_resident_kib() {
  // The line reads like "VmHWM:   1234 kB". Cutting 6 characters removes the label, and stoull
  // skips the spaces and stops before the unit. Without this file the loop does not run and there
  // is no figure.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6));
  return std::nullopt;
}
// On Linux, writing 5 to this file sets the peak back to the memory resident at that moment.
bool reset_peak_resident() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

}  // namespace

// The declared size equals the size served, so the size limit lets the content through. The
// manifest still has the digest of "new program", which can refuse it only after the whole content
// has been read.
TEST_F(UpdaterCycle, AHugeDeclaredFileIsStagedInBoundedMemoryAndRefusedByItsDigest) {
  constexpr uint64_t kDeclared = uint64_t{256} << 20;
  service.publish("1.4.0", {{"zarnhollow", "new program", std::nullopt}});
  std::string manifest = service.manifest();
  manifest.replace(manifest.find("\"size\": 11"), 10, fmt::format("\"size\": {}", kDeclared));
  service.publish_manifest(manifest);
  // The blob is made before the peak is reset, so the memory used for compressing it does not
  // count as growth.
  service.answer(TestReleaseService::blob_target("new program"), 200, gzip_of_zeros(kDeclared));

  // Right after the reset the peak is the memory in use now.
  if (!peak_resident_kib() || !reset_peak_resident()) GTEST_SKIP() << "no peak memory figure on this system";
  const uint64_t resident_kib = peak_resident_kib().value_or(0);
  updater->run_cycle();
  // The figures are unsigned, so a peak that reads lower than the starting value would wrap round
  // to a huge number; taking the larger one gives 0 instead. Dividing KiB by 1024 rounds down to
  // whole MiB.
  const uint64_t growth_mib = (std::max(peak_resident_kib().value_or(0), resident_kib) - resident_kib) / 1024;
  RecordProperty("staging_peak_growth_mib", std::to_string(growth_mib));
  std::printf("staging 256 MiB of content: peak resident memory grew by %llu MiB\n",
              static_cast<unsigned long long>(growth_mib));

  EXPECT_EQ(state(), UpdateState{UpdateState::Failed{"zarnhollow: the download doesn't match the release"}});
  // The limit is a quarter of the 256 MiB, which leaves room for buffers and for the test service
  // in the same process, but not for the content held whole.
  EXPECT_LT(growth_mib, 64u) << "the content was held whole";
  EXPECT_FALSE(fs::exists(install / "zarnhollow"));
  EXPECT_FALSE(fs::exists(install / ".update" / "zarnhollow")) << "the refused part was left staged";
}

// Three slashes at the end become one, and an address without a slash gets one, so both give the
// same form.
TEST(ReleaseBaseUrl, DropsTrailingSlashes) {
  EXPECT_EQ(release_base_url("https://example.test/api///"), "https://example.test/api/client/");
  EXPECT_EQ(release_base_url("http://h:1"), "http://h:1/client/");
}
