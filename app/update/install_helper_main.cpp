// Test helper: runs one updater cycle in its own process, so that a test can kill it at any
// moment. Arguments: install folder, account base address, release key. It writes "cycle" once
// the cycle starts and the final report when it ends.

#include <cstdio>
#include <string>

#include "base/log.hpp"
#include "update/updater.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INSTALL_DIR ACCOUNT_BASE KEY_HEX\n", argv[0]);
    return 2;
  }
  qlm::base::init_logging({"warn", "never", nullptr});
  qlm::app::UpdaterTask task;
  task.install_dir = argv[1];
  task.base_url = qlm::app::release_base_url(argv[2]);
  task.public_key_hex = argv[3];
  task.shared = std::make_shared<qlm::app::UpdaterShared>();
  qlm::app::Updater updater(task);
  std::fputs("cycle\n", stdout);
  std::fflush(stdout);
  updater.run_cycle();
  const qlm::app::UpdateState state = qlm::app::poll_update_state(*task.shared);
  if (state.is_ready()) {
    std::fputs("ready\n", stdout);
  } else if (const auto* failed = std::get_if<qlm::app::UpdateState::Failed>(&state.kind)) {
    std::fprintf(stdout, "failed: %s\n", failed->message.c_str());
  } else {
    std::fputs("nothing to do\n", stdout);
  }
  return 0;
}
