#include "update/updater.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <set>
#include <system_error>
#include <unordered_set>

#include "base/log.hpp"
#include "base/platform.hpp"
#include "base/paths.hpp"
#include "base/utf8.hpp"
#include "release/digest.hpp"
#include "release/manifest.hpp"
#include "release/release_path.hpp"
#include "release/version.hpp"
#include "update/folder_lock.hpp"
#include "update/gzip.hpp"
#include "update/http_agent.hpp"
#include "update/install_files.hpp"

namespace qlm::app {
namespace fs = std::filesystem;
using release::FileEntry;
using release::Release;

namespace {

constexpr std::string_view kLogTarget = "quillmoor::update";
constexpr uint64_t kManifestLimit = 64ull << 20;  // a manifest lists files; it is never this large
constexpr uint64_t kSignatureLimit = 64ull << 10;

spdlog::logger& update_log() { return base::log(kLogTarget); }

uint64_t saturating_add(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// A blob's compressed body can exceed its content only by deflate's small per-block overhead.
uint64_t blob_limit(const FileEntry& entry) {
  return saturating_add(saturating_add(std::max(entry.gz_size, entry.size), entry.size / 64), 64 << 10);
}

// One release file with the two places it lives during an update.
struct PlannedFile {
  const FileEntry* entry;
  fs::path target;  // below the install folder
  fs::path staged;  // below the staging folder
};

base::Result<std::vector<PlannedFile>> plan_files(const Release& release, const fs::path& install_dir,
                                                  release::NameMatching matching) {
  std::vector<PlannedFile> planned;
  std::unordered_set<std::string> seen;  // by identity: names that are one file count once
  const std::string staging_name = release::file_identity(kStagingFolderName, matching);
  const std::string staging_prefix = staging_name + "/";
  const std::string lock_name = release::file_identity(kLockFileName, matching);
  for (const FileEntry& entry : release.files) {
    const auto refuse = [&](std::string_view why) {
      return base::Error{fmt::format("{}: {}", base::escape_for_log(entry.path), why)};
    };
    // The digest goes into the blob's address: only the text sha256_hex gives may.
    if (!release::is_sha256_hex(entry.sha256)) return refuse("the digest is not 64 lowercase hexadecimal digits");
    base::Result<fs::path> target = path_inside(install_dir, entry.path);
    if (!target) return refuse(target.error().text);
    const std::string identity = release::file_identity(entry.path, matching);
    if (!seen.insert(identity).second) return refuse("the release names this file twice");
    // Names the updater uses for itself would be deleted again after the installation.
    if (identity == staging_name || identity.starts_with(staging_prefix))
      return refuse("the staging folder's name");
    if (identity == lock_name) return refuse("the name of the updater's lock file");
    if (entry.path.find('/') == std::string::npos && is_displaced_name(entry.path)) {
      return refuse("the name of a displaced file");
    }
    // Joined below the install folder, so that ".update" itself is checked like every folder
    // on the way.
    base::Result<fs::path> staged = path_inside(install_dir, fmt::format("{}/{}", kStagingFolderName, entry.path));
    if (!staged) return refuse(staged.error().text);
    planned.push_back({&entry, std::move(target).value(), std::move(staged).value()});
  }
  return planned;
}

// The release must be for this build's platform and no older than what runs.
base::Status check_release_fits(const Release& release, const UpdaterTask& task) {
  if (release.platform != task.platform) {
    return base::Error{fmt::format("the release {} is for the platform \"{}\", not \"{}\"",
                                   base::escape_for_log(release.version), base::escape_for_log(release.platform),
                                   task.platform)};
  }
  if (release::compare_versions(release.version, task.running_version) == std::strong_ordering::less) {
    return base::Error{fmt::format("the release {} is older than the running version {}",
                                   base::escape_for_log(release.version), task.running_version)};
  }
  return {};
}

// The staged file takes the permission bits of the file it replaces, so that an executable
// stays executable.
// Neither name is followed through a symbolic link: a link target gives no bits, and a staged
// name that is no regular file is left for the rename to fail on.
std::error_code keep_permissions(const fs::path& target, const fs::path& staged) {
  std::error_code error;
  const fs::file_status status = status_no_follow(target, error);
  if (error || !fs::is_regular_file(status)) return {};
  if (!fs::is_regular_file(status_no_follow(staged, error))) return {};
  fs::permissions(staged, status.permissions(), fs::perm_options::replace | fs::perm_options::nofollow, error);
  return error;
}

}  // namespace

UpdaterClock UpdaterClock::system() {
  return {[] {
            const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
            return ms < 0 ? uint64_t{0} : static_cast<uint64_t>(ms);
          }};
}

std::string release_base_url(std::string_view account_base) {
  while (account_base.ends_with('/')) account_base.remove_suffix(1);
  return fmt::format("{}/client/", account_base);
}

Updater::Updater(UpdaterTask task) : task_(std::move(task)) {}

void Updater::run_cycle() {
  base::Status outcome;
  try {
    outcome = cycle();
  } catch (const std::exception& failure) {
    outcome = base::Error{failure.what()};
  }
  if (outcome || task_.stop->requested()) return;  // a stopped cycle is no failure to report
  const std::string& message = outcome.error().text;
  update_log().warn("updates: {}", message);
  std::lock_guard lock(task_.shared->mutex);
  if (!task_.shared->state || !task_.shared->state->is_ready()) {
    task_.shared->state = UpdateState{UpdateState::Failed{message}};
  }
}

base::Result<Release> Updater::fetch_release(UpdaterHttpAgent& agent) {
  const std::string platform_path = fmt::format("{}/latest.json", task_.platform);
  base::Result<std::string> manifest =
      http_get_bytes(agent, fmt::format("{}{}", task_.base_url, platform_path), kManifestLimit);
  if (!manifest) return manifest.take_error();
  base::Result<std::string> signature =
      http_get_bytes(agent, fmt::format("{}{}.sig", task_.base_url, platform_path), kSignatureLimit);
  if (!signature) return signature.take_error();
  return release::verify_release(*manifest, base::decode_utf8_lossy(*signature), task_.public_key_hex);
}

base::Status Updater::stage(UpdaterHttpAgent& agent, const FileEntry& entry, const fs::path& staged) {
  std::error_code error;
  fs::create_directories(staged.parent_path(), error);
  if (error) return base::Error{error.message()};
  base::Status streamed = stream_to_staging(agent, entry, staged);
  if (!streamed) {
    // The staged name is the updater's own; what was written of a refused file goes.
    if (fs::is_regular_file(status_no_follow(staged, error))) fs::remove(staged, error);
    return streamed;
  }
  remember_file_sha256(cache_, staged, entry.sha256);
  return {};
}

// The blob goes through the inflater and the hash into the staging file as it arrives, so the
// memory it takes is a few slices whatever sizes the release declares.
base::Status Updater::stream_to_staging(UpdaterHttpAgent& agent, const FileEntry& entry,
                                        const fs::path& staged) {
  const std::string path_text = base::escape_for_log(entry.path);
  base::Result<DurableFile> file = DurableFile::create(staged);
  if (!file) return file.take_error();
  GunzipStream inflater(entry.size);
  release::Sha256 digest;
  base::Status inflated;  // the inflater's own failure, told apart from the transfer's
  const ContentSink to_file = [&](std::string_view slice) {
    digest.update(slice);
    return file->write(slice);
  };
  base::Status fetched =
      agent.get_each(fmt::format("{}blobs/{}.gz", task_.base_url, entry.sha256), blob_limit(entry),
                     [&](std::string_view piece) {
                       inflated = inflater.feed(piece, to_file);
                       return inflated ? base::Status{} : base::Status{base::Error{"inflation failed"}};
                     });
  if (!inflated) return base::Error{fmt::format("{}: {}", path_text, inflated.error().text)};
  if (!fetched) return fetched;
  if (base::Status ended = inflater.finish(); !ended)
    return base::Error{fmt::format("{}: {}", path_text, ended.error().text)};
  if (digest.finish_hex() != entry.sha256) {
    return base::Error{fmt::format("{}: the download doesn't match the release", path_text)};
  }
  return file->finish();
}

base::Status Updater::install(const FileEntry& entry, const fs::path& staged, const fs::path& target) {
  const auto failure = [&](const std::error_code& error) {
    return base::Error{fmt::format("{}: {}", base::escape_for_log(entry.path), error.message())};
  };
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error) return failure(error);
  if (error = keep_permissions(target, staged); error) return failure(error);
  fs::rename(staged, target, error);
  if (error) {
    std::error_code exists_error;
    if (!fs::exists(status_no_follow(target, exists_error))) return failure(error);
    // A file that cannot be replaced (a running executable on some systems) moves aside.
    const fs::path displaced = displaced_path(target, task_.clock.unix_ms());
    fs::rename(target, displaced, error);
    if (error) return failure(error);
    fs::rename(staged, target, error);
    if (error) {
      std::error_code restore_error;
      fs::rename(displaced, target, restore_error);  // keep the old file under its name
      return failure(error);
    }
  }
  remember_file_sha256(cache_, target, entry.sha256);
  return {};
}

base::Status Updater::cycle() {
  base::Result<std::optional<FolderLock>, LockError> lock =
      FolderLock::try_acquire(task_.install_dir / base::text_to_path(kLockFileName));
  if (!lock) {
    LockError failure = lock.take_error();
    if (failure.not_writable) {
      std::lock_guard guard(task_.shared->mutex);
      task_.shared->folder_not_writable = true;
    }
    return base::Error{std::move(failure.text)};
  }
  if (!*lock) {
    update_log().debug("updates: another updater holds this install folder; this cycle is skipped");
    return {};
  }
  // Displaced programs of earlier installations go only under the lock: the other process of a
  // hand-over may be starting from the folder right now.
  remove_old_files(task_.install_dir);

  UpdaterHttpAgent agent(task_.tls, task_.stop);
  base::Result<Release> verified = fetch_release(agent);
  if (!verified) return verified.take_error();
  const Release& release = *verified;
  if (base::Status fits = check_release_fits(release, task_); !fits) return fits;
  {
    std::lock_guard lock(task_.shared->mutex);
    task_.shared->release = release.clone();
  }

  base::Result<std::vector<PlannedFile>> planned = plan_files(release, task_.install_dir, task_.name_matching);
  if (!planned) return planned.take_error();
  std::vector<const PlannedFile*> changed;
  uint64_t total = 0;
  for (const PlannedFile& file : *planned) {
    if (cached_file_sha256(cache_, file.target) != file.entry->sha256) {
      changed.push_back(&file);
      total = saturating_add(total, file.entry->gz_size);
    }
  }
  // Every file in place: nothing is deleted, not even a staging folder left behind (the next
  // installation clears it).
  if (changed.empty()) return {};
  update_log().info("updates: {} has {} changed files ({} KB to download)",
                    base::escape_for_log(release.version), changed.size(), total / 1024);

  // Downloads of a newer release leave an earlier Ready standing: that release is still intact.
  const bool was_ready = poll_update_state(*task_.shared).is_ready();
  uint64_t done = 0;
  for (const PlannedFile* file : changed) {
    if (!was_ready) set_update_state(*task_.shared, {UpdateState::Downloading{release.version, done, total}});
    if (cached_file_sha256(cache_, file->staged) != file->entry->sha256) {
      if (base::Status staged = stage(agent, *file->entry, file->staged); !staged) return staged;
    }
    done = saturating_add(done, file->entry->gz_size);
  }

  // From the first rename on, the install is neither the old release nor the new one, so an
  // earlier Ready no longer describes it; a failure from here on is reported as such. A new
  // version being started from the installed files keeps them: the staged ones wait.
  std::optional<UpdateState> during;
  if (was_ready) during = UpdateState{UpdateState::Downloading{release.version, total, total}};
  if (!begin_installation(*task_.shared, std::move(during))) {
    update_log().info("updates: {} waits while the installed version starts",
                      base::escape_for_log(release.version));
    return {};
  }
  // Whatever ends the installation (an exception included) ends the mark with it.
  struct Installing {
    UpdaterShared& shared;
    std::optional<UpdateState> after;
    ~Installing() { end_installation(shared, std::move(after)); }
  } installing{*task_.shared, std::nullopt};
  for (const PlannedFile* file : changed) {
    if (base::Status installed = install(*file->entry, file->staged, file->target); !installed)
      return installed;
  }

  finish_installation(release);
  update_log().info("updates: {} is in place", base::escape_for_log(release.version));
  installing.after = UpdateState{UpdateState::Ready{release.version}};
  return {};
}

void Updater::finish_installation(const Release& release) {
  // Compared as the file system compares names, so that a listed file is never taken for a
  // stale one under another spelling.
  std::set<std::string, std::less<>> listed;
  for (const FileEntry& entry : release.files) listed.insert(release::file_identity(entry.path, task_.name_matching));
  for (const auto& [relative, full] : list_files_recursive(task_.install_dir / "assets", "assets")) {
    if (listed.contains(release::file_identity(relative, task_.name_matching))) continue;
    std::error_code ignored;
    fs::remove(full, ignored);
  }
  std::error_code ignored;
  fs::remove_all(task_.install_dir / base::text_to_path(kStagingFolderName), ignored);
}

void updater_thread(UpdaterTask task) {
  Updater updater(std::move(task));
  const base::StopSignal& stop = *updater.task().stop;
  while (!stop.requested()) {
    updater.run_cycle();
    if (stop.wait_for(kUpdateInterval)) break;
  }
}

UpdaterThread::UpdaterThread(std::shared_ptr<base::StopSignal> stop, base::Thread thread)
    : stop_(std::move(stop)), thread_(std::move(thread)) {}

UpdaterThread::~UpdaterThread() {
  stop_->request();
  thread_.join();
}

std::optional<UpdaterHandle> start_updater(std::string_view account_base, const UpdaterLaunch& launch) {
  if (launch.exe_path.empty()) return std::nullopt;
  const fs::path install_dir = launch.exe_path.parent_path();
  std::error_code error;
  if (install_dir.empty() || !fs::is_regular_file(install_dir / "assets" / "manifest.json", error)) {
    update_log().info("updates: off (not a published build)");
    return std::nullopt;
  }
  if (std::find(launch.args.begin(), launch.args.end(), "--no-update") != launch.args.end()) {
    update_log().info("updates: off (--no-update)");
    return std::nullopt;
  }
  if (launch.public_key_hex.empty()) {
    update_log().info("updates: off (this build has no release key)");
    return std::nullopt;
  }

  auto shared = std::make_shared<UpdaterShared>();
  UpdaterTask task{install_dir, release_base_url(account_base), launch.public_key_hex,
                   shared,      std::string(kReleasePlatform),  launch.clock,
                   launch.tls};
  std::shared_ptr<base::StopSignal> stop = task.stop;
  base::Result<base::Thread> thread =
      base::Thread::start("updater", [task = std::move(task)]() mutable { updater_thread(std::move(task)); });
  if (!thread) {
    update_log().warn("updates: off (the updater thread could not start: {})", thread.error().text);
    return std::nullopt;
  }
  return UpdaterHandle{launch.exe_path, std::move(shared),
                       std::make_shared<UpdaterThread>(std::move(stop), std::move(thread).value())};
}

std::optional<UpdaterHandle> start_updater(std::string_view account_base, std::span<const std::string> args) {
  UpdaterLaunch launch;
  launch.exe_path = base::executable_path();
  launch.args.assign(args.begin(), args.end());
  launch.public_key_hex = std::string(built_in_release_key());
  return start_updater(account_base, launch);
}

}  // namespace qlm::app
