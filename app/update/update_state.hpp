#pragma once
// What the updater thread shares with the main thread: the last verified release and the last
// report. One mutex guards both; every holder only copies a value in or out under it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "base/result.hpp"
#include "release/manifest.hpp"

namespace qlm::app {

struct UpdateState {
  // Nothing to report yet; never stored, only given while no report exists.
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  // The changed files of `version` are being fetched: `done` of `total` compressed bytes.
  struct Downloading {
    std::string version;
    uint64_t done = 0;
    uint64_t total = 0;
    bool operator==(const Downloading&) const = default;
  };
  // `version` is installed and waits for the hand-over.
  struct Ready {
    std::string version;
    bool operator==(const Ready&) const = default;
  };
  // The last cycle ended with this error.
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };

  std::variant<Idle, Downloading, Ready, Failed> kind;

  bool is_ready() const { return std::holds_alternative<Ready>(kind); }
  bool operator==(const UpdateState&) const = default;
};

struct UpdaterShared {
  mutable std::mutex mutex;
  std::optional<release::Release> release;  // the last manifest that passed verify_release
  std::optional<UpdateState> state;         // the last report
  // Files are being moved into place: the install folder holds neither release whole.
  bool installing = false;
  // Hand-overs starting the installed release; no installation begins while one holds it.
  uint32_t hand_over_claims = 0;
  // The install folder refuses the updater's files: updates are off for this installation.
  bool folder_not_writable = false;
};

// A copy of the last report, or Idle while there is none.
UpdateState poll_update_state(const UpdaterShared& shared);
void set_update_state(UpdaterShared& shared, UpdateState state);
// Begins moving files into place, with `during` (when given) as the report, unless a hand-over
// holds the installed release: then nothing changes and the answer is false.
bool begin_installation(UpdaterShared& shared, std::optional<UpdateState> during);
// Ends the installation; `after` (when given) replaces the report in the same step.
void end_installation(UpdaterShared& shared, std::optional<UpdateState> after);

// A hand-over's hold on the installed release, so that none of its files is replaced while the
// new version starts. Given back when dropped.
class InstallClaim {
 public:
  InstallClaim() = default;
  explicit InstallClaim(std::shared_ptr<UpdaterShared> shared) : shared_(std::move(shared)) {}
  InstallClaim(InstallClaim&& other) noexcept : shared_(std::move(other.shared_)) {}
  InstallClaim& operator=(InstallClaim&& other) noexcept;
  ~InstallClaim();

 private:
  std::shared_ptr<UpdaterShared> shared_;
};

enum class ClaimRefusal : uint8_t {
  installing,  // an installation is under way: try again in a later frame
  not_ready,   // no release is installed whole
};

// The installed release, held for a hand-over: only when the report is Ready and no
// installation is under way.
base::Result<InstallClaim, ClaimRefusal> claim_installed_release(
    const std::shared_ptr<UpdaterShared>& shared);

// A deep copy of the last verified release, for the changelog window.
std::optional<release::Release> copy_release(const UpdaterShared& shared);

class UpdaterThread;

// The application's handle on a running updater; absent when updates are off.
struct UpdaterHandle {
  std::filesystem::path exe_path;  // the program the hand-over starts again
  std::shared_ptr<UpdaterShared> shared;
  std::shared_ptr<UpdaterThread> thread;  // the last copy to go stops the thread and waits for it
};

}  // namespace qlm::app
