// The loopback account service as a program, for the local run:
//   zarnhollow-account-service [--world-port N | --world-game-key FILE] [--lifetime SECONDS]
//                              [--sounds FOLDER]
// prints its base address on standard output and serves until its lifetime is over. The sounds
// come from the checkout's tools/sounds unless --sounds names another folder. With
// --world-game-key the local world server runs in this process too (checking greetings with
// that private key): its port is the one listed, it plays the characters the service lists, and
// it tells the service of every death, so that the memorial and the graveyard tell of it.
#include "account_service/account_service.hpp"
#include "account_service/world_link.hpp"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <thread>

namespace {

template <class T>
bool read_number(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  qlm::account_service::AccountServiceOptions options;
  uint32_t lifetime_s = 3600;
  std::string world_key_file;
  options.sound_folder = QLM_SOUNDS_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--world-port" && has_value && read_number(argv[i + 1], options.world_port)) {
      ++i;
    } else if (arg == "--lifetime" && has_value && read_number(argv[i + 1], lifetime_s)) {
      ++i;
    } else if (arg == "--world-game-key" && has_value) {
      world_key_file = argv[++i];
    } else if (arg == "--sounds" && has_value) {
      options.sound_folder = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--world-port N | --world-game-key FILE] [--lifetime SECONDS] [--sounds FOLDER]\n",
                   argv[0]);
      return 2;
    }
  }
  options.lifetime = std::chrono::seconds(lifetime_s);
  std::unique_ptr<qlm::tools::WorldServer> world;
  if (!world_key_file.empty()) {
    std::ifstream file(world_key_file, std::ios::binary);
    std::stringstream key;
    key << file.rdbuf();
    if (!file || key.str().empty()) {
      std::fprintf(stderr, "account service: cannot read the game key %s\n", world_key_file.c_str());
      return 1;
    }
    auto started = qlm::tools::WorldServer::start(options.lifetime, key.str());
    if (!started) {
      std::fprintf(stderr, "world server: %s\n", started.error().text.c_str());
      return 1;
    }
    world = std::move(*started);
    options.world_port = world->port();
  }
  auto service = qlm::account_service::AccountService::start(options);
  if (!service) {
    std::fprintf(stderr, "account service: %s\n", service.error().text.c_str());
    return 1;
  }
  if (world) qlm::account_service::link_world(*world, **service, "Lanternfall");
  std::printf("%s\n", (*service)->base_url().c_str());
  std::fflush(stdout);
  std::this_thread::sleep_for(options.lifetime);
  return 0;
}
