// The local world server for the README's demo: prints its port, then serves for an hour.

#include <chrono>
#include <cstdio>
#include <thread>

#include "world_server/world_server.hpp"

int main() {
  auto server = qlm::tools::WorldServer::start(std::chrono::hours(1));
  if (!server) {
    std::fprintf(stderr, "world server: %s\n", server.error().text.c_str());
    return 1;
  }
  std::printf("world server listening on 127.0.0.1:%u\n", unsigned((*server)->port()));
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::hours(1));
  return 0;
}
