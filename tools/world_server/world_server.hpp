#pragma once
// A small world server on 127.0.0.1 for tests and the local demo. It speaks the game protocol:
// a greeting enters the town or, through the town's gate, the field (world_layout.hpp says what
// stands where); it keeps the client busy with ticks and pings, lets the enemies live
// (world_objects), answers the client's packets (world_visit) and records every packet the
// client sends. Tests can tell it to drop the connection, to refuse the next greeting with a
// Failure, or to order a change of world with Reconnect.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"
#include "world_server/player_state.hpp"
#include "world_server/trader.hpp"

namespace qlm::testpeer {
class TestWorldPeer;
class PeerLink;
}  // namespace qlm::testpeer

namespace qlm::tools {

struct Visit;

// One packet the client sent, with the number of the connection it came on (0 for the first).
struct ReceivedPacket {
  int connection = 0;
  proto::ClientPacket packet;
};

class WorldServer {
 public:
  // Listens on 127.0.0.1 at `port` (0: a port chosen by the system) and serves on a thread of its
  // own until destroyed or until the lifetime is over. With the game server's private key (PEM),
  // a greeting whose email and password do not decrypt with it is refused with Failure "Bad login".
  static base::Result<std::unique_ptr<WorldServer>> start(std::chrono::milliseconds lifetime = std::chrono::seconds(60),
                                                          std::string game_private_key_pem = {}, uint16_t port = 0);
  ~WorldServer();
  WorldServer(const WorldServer&) = delete;
  WorldServer& operator=(const WorldServer&) = delete;

  uint16_t port() const { return port_; }

  // Ends the current connection from the server's side.
  void drop_connection();
  // The next greeting is answered with Failure {code, message} instead of the map.
  void refuse_next(int32_t code, std::string message);
  // Orders the connected client to change world.
  void send_reconnect(proto::server::Reconnect packet);

  // Called on the server's thread for every death of the player, with what the character did
  // (the account service can then remember it).
  void on_player_death(std::function<void(const DeathRecord&)> report);
  std::vector<DeathRecord> deaths() const;

  // Called on the server's thread when the client loads a character: the account service's
  // living character of that id for the account that greeted (`email`, empty when greetings are
  // not checked). A character it does not know is refused with a Failure and the connection
  // ends. Without a lookup the sample player plays whatever is loaded.
  using CharacterLookup = std::function<std::optional<PlayedCharacter>(const std::string& email, int32_t char_id)>;
  void on_character_load(CharacterLookup lookup);
  // Likewise when the client creates a character of class `class_type` with skin `skin_type`:
  // the new character's id and the character; without an answer the creation is refused with a
  // Failure. Without a creation hook the sample player plays it, as character 0.
  using CharacterCreation = std::function<std::optional<std::pair<int32_t, PlayedCharacter>>(
      const std::string& email, uint16_t class_type, uint16_t skin_type)>;
  void on_character_create(CharacterCreation create);

  // Called on the server's thread when a packet changed what the account service keeps of the
  // character played (CharacterProgress), before the packet is answered. An error undoes what the
  // packet changed, and its answers refuse with the error's text. Without it nothing is kept.
  using ProgressSave =
      std::function<base::Status(const std::string& email, const CharacterProgress& progress)>;
  void on_progress(ProgressSave save);

  // The second player asks the client to trade (the trade opens when the client agrees), or opens
  // a trade at once as if the client had asked.
  void offer_trade() { trade_offered_ = true; }
  void open_trade() { trade_opened_ = true; }

  // The enemies stop shooting, so that everything flying in the frame is the player's.
  void hold_enemy_fire() { enemy_fire_held_ = true; }

  // A hostile server for tests: once the client has joined, it replaces a crowd of knights near
  // the player every 20 ms, each with a size and dyes never sent before.
  void flood_object_looks() { flood_ = true; }
  // How many distinct looks (size and dye stats) the flood has sent.
  int flooded_looks() const { return flooded_looks_.load(); }

  std::vector<ReceivedPacket> received() const;
  int connections() const { return connections_.load(); }
  // The email of the last greeting that decrypted with the game server's key.
  std::string greeted_email() const;
  // Waits until `ready` holds for the received packets, at most `timeout`.
  bool wait_for(const std::function<bool(const std::vector<ReceivedPacket>&)>& ready,
                std::chrono::milliseconds timeout) const;

 private:
  WorldServer() = default;
  void run();
  void serve(testpeer::PeerLink& link, int number);
  void record(int number, proto::ClientPacket packet);
  // A refusal for the greeting, if any; notes the email it decrypted.
  std::optional<proto::server::Failure> check_greeting(const proto::client::Hello& hello);
  // The player as the last connection left it, so that a trip through a portal keeps it.
  PlayerState carried_player() const;
  Trader carried_trader() const;
  void carry_visit(const Visit& visit);
  // Who plays the character a load asks for: the player as carried when it plays it already;
  // none when the account has no such living character.
  std::optional<PlayerState> player_for(int32_t char_id, PlayerState carried) const;
  // None when the account service has no room for it.
  std::optional<PlayerState> created_player(const proto::client::Create& create) const;
  void report_death(const DeathRecord& death);
  // After a packet (`before` is the visit as it was): the change is saved, or undone.
  void keep_progress(Visit& visit, Visit before, CharacterProgress& saved) const;

  std::unique_ptr<testpeer::TestWorldPeer> peer_;
  std::string game_private_key_pem_;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> drop_{false};
  std::atomic<int> connections_{0};
  std::atomic<bool> flood_{false};
  std::atomic<bool> enemy_fire_held_{false};
  std::atomic<bool> trade_offered_{false};
  std::atomic<bool> trade_opened_{false};
  std::atomic<int> flooded_looks_{0};
  mutable std::mutex mutex_;
  std::optional<proto::server::Failure> refusal_;
  std::optional<proto::server::Reconnect> reconnect_;
  std::vector<ReceivedPacket> received_;
  std::string greeted_email_;
  PlayerState carried_;
  Trader carried_trader_;
  std::vector<DeathRecord> deaths_;
  std::function<void(const DeathRecord&)> death_report_;
  CharacterLookup character_lookup_;
  CharacterCreation character_creation_;
  ProgressSave progress_save_;
};

}  // namespace qlm::tools
