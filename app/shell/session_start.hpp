#pragma once
// The session start-up, run once right after the graphics start-up has succeeded: the account
// service, the updater, and a handed-over game or the sign-in.

#include "shell/app.hpp"

namespace qlm::app {

// Takes a handed-over game's record and leaves its window placement in `resume_placement`.
void start_session(App& app);

}  // namespace qlm::app
