// The loopback account service as a program, for the local run:
//   zarnhollow-account-service [--port N] [--world-port N] [--world-game-key FILE]
//                              [--lifetime SECONDS] [--sounds FOLDER] [--skins FILE] [--accounts FILE]
//                              [--relay]
// prints its base address on standard output and serves until its lifetime is over, on port N
// of 127.0.0.1 (by default one the system chooses). The sounds come from the checkout's
// tools/sounds unless --sounds names another folder; the skins for sale and their prices from the
// checkout's assets/xml/classes.xml unless --skins names another file. The world port is the one
// the server list names. With --world-game-key the local world server runs in this process too
// (checking greetings with that private key), listening on the world port when one is given: it
// plays the characters the service lists, and it tells the service of every death, so that the
// memorial and the graveyard tell of it. Fixed ports let a restarted service be found again, and
// --accounts keeps the accounts in that file (made with the sample accounts when it is missing),
// so that it knows them again; a damaged file stops the service with the reason, untouched, and so
// does a file that another service is using.
// With --relay a WebSocket relay on a port of the system's choosing stands in front of the
// service, as the released game's address has it: its base address ("http://127.0.0.1:P/api")
// is the second line; requests through it reach the service, and its game connections the world
// server that their target names.
#include "account_service/account_service.hpp"
#include "account_service/world_link.hpp"
#include "testpeer/test_relay_peer.hpp"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

namespace {

template <class T>
bool read_number(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  if (!file || text.str().empty()) return std::nullopt;
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  qlm::account_service::AccountServiceOptions options;
  uint32_t lifetime_s = 3600;
  std::string world_key_file;
  std::string skins_file = QLM_CLASSES_XML;
  bool world_port_given = false;
  bool relay = false;
  options.sound_folder = QLM_SOUNDS_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--world-port" && has_value && read_number(argv[i + 1], options.world_port)) {
      world_port_given = true;
      ++i;
    } else if (arg == "--port" && has_value && read_number(argv[i + 1], options.port)) {
      ++i;
    } else if (arg == "--skins" && has_value) {
      skins_file = argv[++i];
    } else if (arg == "--lifetime" && has_value && read_number(argv[i + 1], lifetime_s)) {
      ++i;
    } else if (arg == "--world-game-key" && has_value) {
      world_key_file = argv[++i];
    } else if (arg == "--accounts" && has_value) {
      options.account_file = argv[++i];
    } else if (arg == "--sounds" && has_value) {
      options.sound_folder = argv[++i];
    } else if (arg == "--relay") {
      relay = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--port N] [--world-port N] [--world-game-key FILE] [--lifetime SECONDS] "
                   "[--sounds FOLDER] [--skins FILE] [--accounts FILE] [--relay]\n",
                   argv[0]);
      return 2;
    }
  }
  options.lifetime = std::chrono::seconds(lifetime_s);
  const std::optional<std::string> skins = read_file(skins_file);
  if (!skins) {
    std::fprintf(stderr, "account service: cannot read the skins file %s\n", skins_file.c_str());
    return 1;
  }
  auto prices = qlm::account_service::read_skin_prices(*skins);
  if (!prices) {
    std::fprintf(stderr, "account service: the skins of %s: %s\n", skins_file.c_str(), prices.error().text.c_str());
    return 1;
  }
  options.skin_prices = std::move(*prices);
  std::unique_ptr<qlm::tools::WorldServer> world;
  if (!world_key_file.empty()) {
    const std::optional<std::string> key = read_file(world_key_file);
    if (!key) {
      std::fprintf(stderr, "account service: cannot read the game key %s\n", world_key_file.c_str());
      return 1;
    }
    auto started =
        qlm::tools::WorldServer::start(options.lifetime, *key, world_port_given ? options.world_port : uint16_t(0));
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
  std::unique_ptr<qlm::testpeer::TestRelayPeer> relay_peer;
  if (relay) {
    qlm::account_service::AccountService& answering = **service;
    auto started = qlm::testpeer::TestRelayPeer::start(
        {.tls = std::nullopt,
         .lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(options.lifetime),
         .forward = true,
         .plain_http = [&answering](const qlm::testpeer::TestHttpRequest& request) {
           return answering.respond(request);
         }});
    if (!started) {
      std::fprintf(stderr, "relay: %s\n", started.error().text.c_str());
      return 1;
    }
    relay_peer = std::move(*started);
    std::printf("http://127.0.0.1:%u/api\n", static_cast<unsigned>(relay_peer->port()));
  }
  std::fflush(stdout);
  std::this_thread::sleep_for(options.lifetime);
  return 0;
}
