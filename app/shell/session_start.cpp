#include "shell/session_start.hpp"

#include "base/log.hpp"

namespace qlm::app {

void start_session(App& app) {
  if (std::optional<Resume> resume = std::exchange(app.resume, std::nullopt)) {
    base::log("quillmoor").info("carrying on from version {}", base::escape_for_log(resume->from_version));
    app.resume_placement = resume->window;
  }
}

}  // namespace qlm::app
