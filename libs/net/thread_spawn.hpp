#pragma once
// Threads of the networking layer: detached, with a reserved stack of 2 MiB unless QLM_MIN_STACK
// (read once per process, a decimal byte count) asks for another size. A thread that cannot be
// created stops the program with the given message.

#include <functional>
#include <string_view>

namespace qlm::net {

// Starts `body` on a new detached thread; `name` may be empty (no name is set). On failure
// writes `failure_message` to standard error and aborts.
void spawn_thread(std::string_view name, std::function<void()> body, const char* failure_message);

// The stack size every such thread reserves.
std::size_t thread_stack_size();

}  // namespace qlm::net
