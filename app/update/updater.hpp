#pragma once
// The updater thread: every 300 s it fetches the signed release manifest, finds by SHA-256 which
// installed files differ, downloads and verifies each as a gzip blob into the staging folder
// ".update", moves them all into place, removes asset files the release no longer lists, and
// reports `Ready`. It shares only UpdaterShared with the main thread. Its handle owns it: letting
// go of the handle stops the thread, a download or the pause between cycles included, and waits
// for it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/thread.hpp"
#include "release/manifest.hpp"
#include "release/release_path.hpp"
#include "release/version.hpp"
#include "update/file_hash_cache.hpp"
#include "update/update_state.hpp"

namespace qlm::net {
class TlsClientConfig;
}

namespace qlm::app {

class UpdaterHttpAgent;

// The release folder of this build's platform.
#ifdef _WIN32
inline constexpr std::string_view kReleasePlatform = "windows";
#else
inline constexpr std::string_view kReleasePlatform = "linux";
#endif

inline constexpr std::chrono::seconds kUpdateInterval{300};

// The staging folder and the lock file, both in the install folder.
inline constexpr std::string_view kStagingFolderName = ".update";
inline constexpr std::string_view kLockFileName = ".update.lock";

// Time as the updater sees it; tests replace it.
struct UpdaterClock {
  std::function<uint64_t()> unix_ms;  // wall clock, 0 before 1970
  static UpdaterClock system();
};

struct UpdaterTask {
  std::filesystem::path install_dir;
  std::string base_url;        // release_base_url of the account address
  std::string public_key_hex;  // the release key, 64 hexadecimal digits
  std::shared_ptr<UpdaterShared> shared;
  std::string platform{kReleasePlatform};
  UpdaterClock clock = UpdaterClock::system();
  std::shared_ptr<const net::TlsClientConfig> tls;  // null: the process-wide configuration
  std::shared_ptr<base::StopSignal> stop = std::make_shared<base::StopSignal>();  // ends the thread
  // A signed release older than this, or for another platform, is refused: an old or foreign
  // release replayed from the service never replaces what runs.
  std::string running_version{release::client_version()};
  release::NameMatching name_matching = release::kHostNameMatching;
};

// "{account address without trailing slashes}/client/"
std::string release_base_url(std::string_view account_base);

// One updater's cycles; owns the digest cache for its whole life.
class Updater {
 public:
  explicit Updater(UpdaterTask task);

  // One cycle: fetch, verify, stage, install, clean up, report. Failures are logged and reported.
  // A cycle runs only while it holds the install folder's lock file (kLockFileName); when another
  // updater holds it, the cycle is skipped.
  void run_cycle();

  const UpdaterTask& task() const { return task_; }

 private:
  base::Status cycle();
  base::Result<release::Release> fetch_release(UpdaterHttpAgent& agent);
  // Downloads, decompresses and checks one file, and writes it to its staged path.
  base::Status stage(UpdaterHttpAgent& agent, const release::FileEntry& entry, const std::filesystem::path& staged);
  base::Status stream_to_staging(UpdaterHttpAgent& agent, const release::FileEntry& entry,
                                 const std::filesystem::path& staged);
  // Moves one staged file into place, moving aside a target that cannot be replaced.
  base::Status install(const release::FileEntry& entry, const std::filesystem::path& staged,
                       const std::filesystem::path& target);
  // Deletes the asset files the release does not list, then the staging folder.
  void finish_installation(const release::Release& release);

  UpdaterTask task_;
  FileHashCache cache_;
};

// The thread's body: removes displaced files, then runs a cycle every 300 s until a stop.
void updater_thread(UpdaterTask task);

// The running thread, owned by the handle: its end requests the stop and joins the thread.
class UpdaterThread {
 public:
  UpdaterThread(std::shared_ptr<base::StopSignal> stop, base::Thread thread);
  ~UpdaterThread();
  UpdaterThread(const UpdaterThread&) = delete;
  UpdaterThread& operator=(const UpdaterThread&) = delete;

 private:
  std::shared_ptr<base::StopSignal> stop_;
  base::Thread thread_;
};

// What start_updater takes of the process, so that tests can give their own.
struct UpdaterLaunch {
  std::filesystem::path exe_path;  // empty: the system cannot tell
  std::vector<std::string> args;   // the command line after the program name
  std::string public_key_hex;      // empty: this build has no release key
  UpdaterClock clock = UpdaterClock::system();
  std::shared_ptr<const net::TlsClientConfig> tls;
};

// Starts the updater thread when this is a published build (the executable's folder holds
// "assets/manifest.json"), "--no-update" is not given and the build has a release key; gives the
// application's handle, or none when updates are off.
std::optional<UpdaterHandle> start_updater(std::string_view account_base, const UpdaterLaunch& launch);
// The same for the running program, with the release key of this build.
std::optional<UpdaterHandle> start_updater(std::string_view account_base, std::span<const std::string> args);

// The release key this program was built with (64 hexadecimal digits), or empty.
std::string_view built_in_release_key();

}  // namespace qlm::app
