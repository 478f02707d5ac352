#pragma once
// The operating system's name and version for the log's first line, so that a log sent with a
// bug report tells on what it ran.

#include <string>

namespace qlm::app {

// "Windows 10.0 build 19045" (with "under Wine 8.0" where Wine runs it), "Linux 6.1.0-13-amd64
// x86_64" and the like.
std::string system_description();

}  // namespace qlm::app
