#pragma once
// The local world server and account service of the start-up's program tests, linked as the
// local demo links them: the world creates and loads the service's characters.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "account_service/account_service.hpp"
#include "account_service/world_link.hpp"
#include "support/client_run.hpp"
#include "world_server/world_server.hpp"

namespace qlm::startup_test {

struct LocalWorld {
  // The service outlives the world's connections, which create characters in it.
  std::unique_ptr<account_service::AccountService> accounts;
  std::unique_ptr<tools::WorldServer> world;

  LocalWorld() {
    using namespace std::chrono_literals;
    auto world_started = tools::WorldServer::start(120s, testing::read_file(QLM_DEMO_GAME_PRIVATE_KEY_FILE));
    if (!world_started) {
      ADD_FAILURE() << world_started.error().text;
      return;
    }
    auto service =
        account_service::AccountService::start({.world_port = (*world_started)->port(), .lifetime = 120s});
    if (!service) {
      ADD_FAILURE() << service.error().text;
      return;
    }
    accounts = std::move(*service);
    world = std::move(*world_started);
    account_service::link_world(*world, *accounts, "Lanternfall");
  }
  bool ready() const { return accounts && world; }

  // The client's arguments that sign in with `credentials` and play at once.
  std::vector<std::string> play_at_once(const std::string& credentials) const {
    return {"--no-update", "--account", accounts->base_url(), "--credentials", credentials};
  }
};

template <class Packet>
bool received_any(const std::vector<tools::ReceivedPacket>& packets) {
  for (const tools::ReceivedPacket& received : packets)
    if (std::holds_alternative<Packet>(received.packet)) return true;
  return false;
}

}  // namespace qlm::startup_test
