// The local world server for the README's demo: prints its port, then serves for an hour. With
// "--game-key FILE" it checks every greeting's sign-in fields with that private key (PEM).

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "world_server/world_server.hpp"

int main(int argc, char** argv) {
  std::string key;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--game-key" && i + 1 < argc) {
      std::ifstream file(argv[++i], std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      key = text.str();
      if (!file || key.empty()) {
        std::fprintf(stderr, "world server: cannot read the game key %s\n", argv[i]);
        return 1;
      }
    } else {
      std::fprintf(stderr, "world server: unknown argument %s\n", arg.c_str());
      return 1;
    }
  }
  auto server = qlm::tools::WorldServer::start(std::chrono::hours(1), std::move(key));
  if (!server) {
    std::fprintf(stderr, "world server: %s\n", server.error().text.c_str());
    return 1;
  }
  std::printf("world server listening on 127.0.0.1:%u\n", unsigned((*server)->port()));
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::hours(1));
  return 0;
}
