/*
 * Builds the screens that the golden frames show and draws them until they have settled. A menu
 * scene is an App filled with fixed data; a game scene adds a session on a fake connection, whose
 * sent packets a world server visit answers in before_frame, so no network is involved.
 * draw_settled_frame alternates before_frame and the app's own frame at fixed clock readings, has
 * the last frame saved and reads it back. A case ties a name to a function that makes a fresh
 * scene, since the same case is drawn at more than one size.
 */
#include "golden_scenes.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "client/app.hpp"
#include "frame/options_and_changelog.hpp"
#include "frame/phases.hpp"
#include "frame/run_frame.hpp"
#include "golden_images.hpp"
#include "hud/npc_panel.hpp"
#include "menu/sky.hpp"
#include "release/version.hpp"
#include "session/fake_link.hpp"
#include "world/world.hpp"
#include "world_server/world_maps.hpp"
#include "world_server/world_visit.hpp"

namespace qlm::golden {
namespace {

using app::App;
using app::Screen;

// Every scene's frames start at the same clock reading, 16 ms apart; the shot is the last.
constexpr uint32_t kFirstFrameMs = 1000, kFrameStepMs = 16, kFrames = 8;

int64_t unix_now_s() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The signed-in test account as the account service lists it: three living characters (one in a
// skin), three world servers, two graves and its best levels.
net::CharListReply test_account() {
  net::CharListReply list;
  list.account_id = 7;
  list.account_name = "Tester";
  list.max_num_chars = 4;
  list.next_char_id = 14;
  list.credits = 1250;
  list.fame = 340;
  list.next_char_slot_price = 100;
  list.chars = {
      {11, 0x030E, 5, false, 340, 120, {0x1010, 0x1030, 0x1040, 0x1060}, 0, 0, 0},
      {12, 0x0310, 3, false, 800, 40, {0x1020, 0x1031, 0x1042, -1}, 0, 0, 0x1402},
      {13, 0x0300, 12, false, 40000, 900, {0x1000, 0x1050, 0x1041, 0x1061}, 0, 0, 0},
  };
  list.class_stats = {{0x030E, {6, 260}}, {0x0310, {3, 40}}, {0x0300, {12, 2100}}};
  list.owned_skins = {0x1402};
  // Dated from the real clock, as the graveyard counts their age from it: a day and a half and
  // nine days ago stay those whole days for the length of the run.
  const int64_t now = unix_now_s();
  list.news = {{"fame", "Knight, level 9", "Slain by the Hollow Wraith", "fame:4", now - 36 * 3600},
               {"fame", "Ranger, level 3", "Lost in the Mire", "fame:5", now - 9 * 86400 - 3600}};
  list.servers = {{"Lanternfall", "127.0.0.1", 2050, false, 0.25f, ""},
                  {"Emberdeep", "127.0.0.1", 2051, false, 0.7f, "(412)"},
                  {"Proving Grounds", "127.0.0.1", 2052, true, 1.0f, ""}};
  return list;
}

std::vector<net::FameListEntry> test_legends() {
  const char* names[] = {"Aldric", "Brenna", "Corvin", "Dessa",  "Eamon",   "Fionn",
                         "Greer",  "Hollis", "Isolde", "Jarrah", "Kestrel", "Lorne"};
  std::vector<net::FameListEntry> fame;
  // Types take turns by k modulo 3, and fame falls by 350 a row from 5000 to 1150, so the list is
  // already in descending order.
  for (int32_t k = 0; k < 12; ++k) {
    const uint16_t type = k % 3 == 0 ? 0x0300 : k % 3 == 1 ? 0x0310 : 0x030E;
    fame.push_back({{k + 1, 100 + k, names[k], type, 0, 0, 0}, {0x1000, 0x1050, -1, 0x1060}, 5000 - 350 * k});
  }
  return fame;
}

std::vector<net::RecentDeath> test_recent_deaths() {
  return {{{3, 40, "Marrow", 0x0310, 0, 0, 0}, 14, 620, "Hollow Wraith", "Lanternfall", 30},
          {{4, 41, "Nerys", 0x030E, 0, 0, 0}, 20, 2400, "", "", 7200},
          {{5, 42, "Osric", 0x0300, 0, 0, 0}, 8, 150, "Goblin Warlord", "Emberdeep", 200000}};
}

net::CharFameReply test_memorial() {
  net::CharFameReply memorial;
  memorial.killed_by = "Goblin Warlord";
  memorial.object_type = 0x030E;
  memorial.level = 5;
  memorial.base_fame = 180;
  // The total is the base and the bonuses: 180 + 25 + 40 = 245.
  memorial.total_fame = 245;
  memorial.bonuses = {{"Fought beside friends", 25}, {"Well equipped", 40}};
  memorial.stats = {{"Shots", 250}, {"ShotsThatDamage", 100}, {"MonsterKills", 14}, {"MinutesActive", 75}};
  return memorial;
}

// A player who has played this version before: no toast tells of it.
void returning_player(App& app) { app.settings.seenVersion = std::string(release::client_version()); }

// A menu screen: the application with no game, on the screen `set_up` leaves it on.
class MenuScene : public Scene {
 public:
  // set_up runs last, so a case can override anything set before it, the resting pointer included.
  MenuScene(float width, float height, const std::function<void(App&)>& set_up)
      : width_(width), height_(height) {
    returning_player(app_);
    app_.menu.server_label = "Account server: http://127.0.0.1:8180";
    app_.pointer = {-1, -1};  // the pointer rests outside the window: no button is hovered
    set_up(app_);
  }
  App& app() override { return app_; }

  // The version label at the bottom right names the commit built, which every commit changes.
  std::optional<app::UiRect> hidden_box() const override {
    // The box is worked out from the menu's own scale, so it follows the label from one window
    // size to another: 330 scaled units wide, and from 1.7 text heights and 2 pixels above the
    // bottom edge down to it.
    const float s = app::menu_scale(width_, height_), text = app::ui_text_px(12, s);
    const float top = height_ - 1.7f * text - 2;
    return app::UiRect{width_ - 330 * s, top, 330 * s, height_ - top};
  }

 private:
  float width_, height_;
  App app_;
};

void sign_in(App& app) {
  app.menu.char_list = test_account();
  app.menu.fame_list = test_legends();
  app.menu.recent_deaths = test_recent_deaths();
  app.menu.show(Screen::CharSelect);
}

ScreenCase menu_case(std::string name, std::function<void(App&)> set_up) {
  return {std::move(name),
          [set_up](const data::Definitions&, float width, float height) -> std::unique_ptr<Scene> {
            return std::make_unique<MenuScene>(width, height, set_up);
          }};
}

ScreenCase signed_in_case(std::string name, Screen screen, std::function<void(App&)> more = {}) {
  // `more` runs after the screen is shown, so its values are the last ones set before drawing.
  return menu_case(std::move(name), [screen, more](App& app) {
    sign_in(app);
    app.menu.show(screen);
    if (more) more(app);
  });
}

// A game on a scripted connection that the local world server's own visit answers, packet by
// packet, between the frames. `once_in_world` runs before the first frame that has the player.
class GameScene : public Scene {
 public:
  struct Options {
    int32_t game_id = tools::layout::kTownGameId;
    bool answer_map = true;    // answer the greeting with the map
    bool answer_entry = true;  // answer the character's load with the map's first update
    std::function<void(GameScene&)> once_in_world;
  };

  // The options are moved into options_ first, and visit_ reads the game id from there. Members
  // are initialised in the order they are declared, so options_ has to stay above visit_.
  GameScene(const data::Definitions& definitions, float width, float height, Options options)
      : options_(std::move(options)),
        definitions_(definitions),
        width_(width),
        height_(height),
        visit_(tools::begin_visit(options_.game_id, 2050, tools::PlayerState())) {
    returning_player(app_);
    // The opener has to be in place before the session is created with it; creating the session
    // opens the fake connection that network_.last() refers to below.
    app_.open_game_link = network_.opener();
    app_.menu.char_list = test_account();
    // Over the world, left of the side panel, where the crosshair shows.
    app_.pointer = {width * 0.3, height * 0.35};
    proto::client::Hello hello;
    hello.build_version = "1.2.8";
    hello.game_id = options_.game_id;
    hello.guid = "encrypted-guid";
    hello.password = "encrypted-password";
    app_.set_session(app::Game::create(net::ConnectTarget{"127.0.0.1", std::nullopt, 2050}, hello,
                                       world::CharacterChoice{world::CharacterChoice::Load{11}},
                                       app_.open_game_link));
    // Nothing real connects, so the event is queued by hand for the first frame to read.
    network_.last().events.push_back(net::event::Connected{});
  }

  App& app() override { return app_; }
  tools::Visit& visit() { return visit_; }
  const data::Definitions& definitions() const { return definitions_; }
  float width() const { return width_; }
  float height() const { return height_; }
  app::testing::FakeConnection& link() { return network_.last(); }

  // What the world server answers to the packets the client sent since the last frame.
  void before_frame(uint32_t now_ms) override {
    network_.set_reader_time(static_cast<int32_t>(now_ms));
    app::testing::FakeConnection& connection = network_.last();
    // The exchange empties `sent`, so a packet is answered once.
    for (const proto::ClientPacket& packet : std::exchange(connection.sent, {})) {
      // The greeting gets the map directly; other packets go to the visit. With answer_entry off
      // those are dropped, and the client stays without a player.
      if (std::holds_alternative<proto::client::Hello>(packet)) {
        if (options_.answer_map) connection.push_packet(tools::map_info(visit_.map));
      } else if (options_.answer_entry) {
        // The visit's clock starts at 0 with the first frame and reads 112 at the eighth. now_ms
        // must not be below kFirstFrameMs, as the subtraction is unsigned.
        tools::handle_packet(visit_, packet, static_cast<int32_t>(now_ms - kFirstFrameMs));
      }
    }
    deliver_outbox();
    const app::Game& game = *app_.session;
    // The player is missing until a frame has read the map's first update. The flag makes the hook
    // run once, although the other conditions stay true afterwards.
    if (!in_world_ && game.world && game.world->player()) {
      in_world_ = true;
      if (options_.once_in_world) options_.once_in_world(*this);
      // A second delivery, so that what the hook left in the outbox still reaches the frame about
      // to be drawn.
      deliver_outbox();
    }
  }

  // The outbox is emptied before its packets are moved on, so the next call cannot send them
  // twice.
  void deliver_outbox() {
    for (proto::ServerPacket& packet : std::exchange(visit_.outbox, {}))
      network_.last().push_packet(std::move(packet));
  }

 private:
  Options options_;
  // Held by reference, and the caller passes the definitions inside its graphics: moving the
  // unique_ptr into the app keeps their address, but they have to live as long as the scene uses
  // them.
  const data::Definitions& definitions_;
  float width_, height_;
  app::testing::FakeNetwork network_;  // outlives the session that reads it
  tools::Visit visit_;
  App app_;
  bool in_world_ = false;
};

ScreenCase game_case(std::string name, GameScene::Options options = {}) {
  // The options are copied into each scene, so the case can be made again at another size.
  return {std::move(name), [options](const data::Definitions& definitions, float width, float height) {
            return std::make_unique<GameScene>(definitions, width, height, options);
          }};
}

ScreenCase in_world_case(std::string name, std::function<void(GameScene&)> once_in_world) {
  GameScene::Options options;
  options.once_in_world = std::move(once_in_world);
  return game_case(std::move(name), std::move(options));
}

// Dereferences the session's world and the account list, so call it from a once_in_world hook,
// when both exist.
void open_panel(GameScene& scene, app::NpcKind kind) {
  App& app = scene.app();
  app::open_npc_panel(kind, &*app.session->world, app.npc_panel, app.market, &*app.menu.char_list,
                      scene.definitions());
  app.npc_panel.load_at.reset();  // the service's answer is given below, not asked for
}

template <class Kind>
Kind& panel_as(GameScene& scene) {
  // std::get throws when the open panel is of another kind, so the data a case gives must match
  // the NPC kind it opened.
  return std::get<Kind>(scene.app().npc_panel.kind);
}

app::MarketOffer market_offer(int32_t id, uint16_t type, std::string seller, int32_t price, double hours) {
  app::MarketOffer offer;
  offer.offer_id = id;
  offer.item_type = type;
  offer.text = std::move(seller);
  offer.price = price;
  offer.added = id;
  // From the real clock, which the window counts the hours left from; its tenths of an hour stay
  // the same for minutes after.
  offer.end_time = static_cast<int32_t>(unix_now_s() + static_cast<int64_t>(hours * 3600));
  return offer;
}

void open_market(GameScene& scene) {
  open_panel(scene, app::NpcKind::MarketNPC);
  app::MarketWindow& market = scene.app().market;
  // at() throws when the market lists fewer than two items, so the plain index below is in range.
  // The three offers are all for that item, from cheapest to dearest.
  market.selected_item = market.results.at(1);
  market.offers = {market_offer(1, market.results[1], "Mirela", 95, 6.3),
                   market_offer(2, market.results[1], "Oskar of the Long Road", 120, 19.3),
                   market_offer(3, market.results[1], "Wenna", 2400, 30.3)};
}

// The pointer rests on the first inventory slot that holds an item.
void point_at_an_item(GameScene& scene) {
  App& app = scene.app();
  app::FrameValues frame;
  frame.layout =
      app::frame_layout(static_cast<uint32_t>(scene.width()), static_cast<uint32_t>(scene.height()));
  // Where the slots lie depends on the window's size, so the panel is built here with the scene's
  // own layout to find where the item will be drawn. With no item in the inventory the pointer
  // stays where the constructor put it.
  app::build_side_panel_model(app, frame);
  for (const app::PanelSlot& slot : frame.panel_model->slots) {
    if (slot.kind != app::PanelSlotKind::Inventory || slot.item < 0) continue;
    app.pointer = {slot.rect.x + slot.rect.w / 2, slot.rect.y + slot.rect.h / 2};
    return;
  }
}

// The second player speaks twice, the player once, and the server says each line back.
void talk(GameScene& scene) {
  // The visit is stepped to 2 s and 32 s by hand, as the eight frames span just 112 ms.
  tools::step_visit(scene.visit(), 2000, true);
  tools::step_visit(scene.visit(), 32000, true);
  scene.app().chat_texts.push_back("Good morning, Rowan! Is the gate open?");
}

// The names become the reference files' names, as in main-menu-800x600.png, so they must be
// unique, and a renamed case no longer finds its picture.
std::vector<ScreenCase> make_cases() {
  std::vector<ScreenCase> cases;
  cases.push_back(menu_case("main-menu", [](App&) {}));
  cases.push_back(menu_case("sign-in", [](App& app) {
    app.menu.show(Screen::SignIn);
    app.menu.set_field(app::MenuState::kEmail, "tester@zarnhollow.test");
    app.menu.set_field(app::MenuState::kPassword, "lantern");
    app.menu.focused_field = app::MenuState::kPassword;
  }));
  cases.push_back(menu_case("register", [](App& app) {
    app.menu.show(Screen::Register);
    app.menu.set_field(app::MenuState::kEmail, "new@zarnhollow.test");
    app.menu.set_field(app::MenuState::kName, "Wanderer");
    app.menu.focused_field = app::MenuState::kName;
  }));
  cases.push_back(signed_in_case("guest", Screen::CharSelect, [](App& app) { app.menu.guest = true; }));
  cases.push_back(signed_in_case("account", Screen::Account, [](App& app) {
    app.menu.set_field(app::MenuState::kEmail, "tester@zarnhollow.test");
  }));
  cases.push_back(signed_in_case("character-select", Screen::CharSelect));
  cases.push_back(signed_in_case("new-character", Screen::ChooseClass));
  cases.push_back(
      signed_in_case("class-page", Screen::ClassPage, [](App& app) { app.menu.class_type = 0x0310; }));
  cases.push_back(signed_in_case("skins", Screen::ClassPage, [](App& app) {
    app.menu.class_type = 0x030E;
    // 0x1400 is not among the owned skins, which hold just 0x1402, so there is a purchase to
    // confirm.
    app.menu.skin_type = 0x1400;
    app.menu.pending_confirm = app::PendingConfirm::buy_skin(0x1400);
  }));
  cases.push_back(signed_in_case("graveyard", Screen::Graveyard));
  cases.push_back(signed_in_case("memorial", Screen::Memorial, [](App& app) {
    app.menu.memorial = test_memorial();
    app.menu.memorial_from_graveyard = true;
  }));
  cases.push_back(
      signed_in_case("death", Screen::Memorial, [](App& app) { app.menu.memorial = test_memorial(); }));
  cases.push_back(signed_in_case("servers", Screen::Servers, [](App& app) { app.menu.chosen_server = 1; }));
  cases.push_back(signed_in_case("legends", Screen::Legends));
  cases.push_back(
      signed_in_case("recent-deaths", Screen::Legends, [](App& app) { app.menu.legends_span = 3; }));
  cases.push_back(menu_case("changelog", [](App& app) { app.changelog.open_window(); }));
  const char* const tabs[] = {"controls", "graphics", "visuals", "sound"};
  // The name and the tab come from the same index, so the array has to keep the order of the tabs'
  // numbers. The lambda copies `tab`, as it runs long after the loop has ended.
  for (uint8_t tab = 0; tab < 4; ++tab) {
    cases.push_back(menu_case(std::string("options-") + tabs[tab] + "-menu", [tab](App& app) {
      app.options.open_window();
      app.options.tab = tab;
    }));
  }

  cases.push_back(game_case("town"));
  GameScene::Options field;
  field.game_id = tools::layout::kFieldGameId;
  cases.push_back(game_case("field", field));
  for (uint8_t tab = 0; tab < 4; ++tab) {
    cases.push_back(in_world_case(std::string("options-") + tabs[tab] + "-world", [tab](GameScene& scene) {
      app::open_options_in_game(scene.app());
      scene.app().options.tab = tab;
    }));
  }
  cases.push_back(in_world_case("pause", [](GameScene& scene) { scene.app().paused = true; }));
  cases.push_back(in_world_case("market-buy", open_market));
  cases.push_back(in_world_case("market-sell", [](GameScene& scene) {
    // Opened as for buying first, so the selling tab starts from the same item and offers. The
    // player's own offers use ids 11 and 12, apart from the 1 to 3 already there.
    open_market(scene);
    app::MarketWindow& market = scene.app().market;
    market.tab = app::MarketTab::Selling;
    market.price_focused = true;
    market.price_text.text = "450";
    market.sell_slots = {4, 6};
    market.my_offers = {market_offer(11, 0x1050, "me", 900, 23.3), market_offer(12, 0x1060, "me", 40, 2.3)};
  }));
  cases.push_back(
      in_world_case("npc-skins", [](GameScene& scene) { open_panel(scene, app::NpcKind::ReskinVendor); }));
  cases.push_back(in_world_case("npc-name", [](GameScene& scene) {
    open_panel(scene, app::NpcKind::NameChanger);
    panel_as<app::npc_panel::TextEntry>(scene).text.text = "Lanternwise";
  }));
  cases.push_back(
      in_world_case("npc-guild", [](GameScene& scene) { open_panel(scene, app::NpcKind::GuildRegister); }));
  cases.push_back(in_world_case("npc-board", [](GameScene& scene) {
    open_panel(scene, app::NpcKind::GuildBoard);
    panel_as<app::npc_panel::Board>(scene).text =
        "Lantern Wardens\n\nMeet at the gate at dusk. The Warlord sleeps in the east of the Hollow: bring "
        "two "
        "health potions each, and keep moving when he throws.";
  }));
  cases.push_back(in_world_case("npc-members", [](GameScene& scene) {
    open_panel(scene, app::NpcKind::GuildChronicle);
    panel_as<app::npc_panel::Members>(scene).list = net::GuildMemberList{
        "Lantern Wardens",
        {{"Tester", 40, 340, 0}, {"Rowan", 30, 1200, 0}, {"Mirela", 20, 95, 0}, {"Wenna", 0, 12, 0}}};
  }));
  cases.push_back(in_world_case("npc-potions", [](GameScene& scene) {
    open_panel(scene, app::NpcKind::PotionStorage);
    panel_as<app::npc_panel::Storage>(scene).data = app::PotionStorageReply{{3, 0, 12, 50, 7, 1, 0, 22}, 50};
  }));
  cases.push_back(in_world_case("trade", [](GameScene& scene) {
    scene.visit().send(scene.visit().trader.start_trade(scene.visit().player));
  }));
  cases.push_back(in_world_case("tooltip", point_at_an_item));
  cases.push_back(in_world_case("chat", talk));
  cases.push_back(in_world_case(
      "connection-lost", [](GameScene& scene) { scene.link().push_closed("the connection was reset"); }));
  GameScene::Options entering;
  // The map is answered but the character's load is not, so no player arrives and the client is
  // still entering when the shot is taken.
  entering.answer_entry = false;
  cases.push_back(game_case("entering", entering));
  return cases;
}

}  // namespace

const std::vector<ScreenCase>& screen_cases() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<ScreenCase> cases = make_cases();
  return cases;
}

namespace {

// Fills the box black: a frame and its reference then agree there whatever was drawn.
void hide_box(assets::RgbaImage& image, const app::UiRect& box) {
  // Floors and clamps while the value is still a float: a negative one, as from a box wider than
  // the window, has no defined conversion to uint32_t.
  const auto clamp = [](float v, uint32_t limit) {
    return static_cast<uint32_t>(std::clamp(std::floor(v), 0.0f, static_cast<float>(limit)));
  };
  const uint32_t left = clamp(box.x, image.width), right = clamp(box.x + box.w, image.width);
  const uint32_t top = clamp(box.y, image.height), bottom = clamp(box.y + box.h, image.height);
  for (uint32_t y = top; y < bottom; ++y) {
    for (uint32_t x = left; x < right; ++x) {
      uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
      p[0] = p[1] = p[2] = 0;
    }
  }
}

}  // namespace

base::Result<assets::RgbaImage> draw_settled_frame(Scene& scene, const std::string& shot_file) {
  App& app = scene.app();
  for (uint32_t k = 0; k < kFrames; ++k) {
    const uint32_t now = kFirstFrameMs + k * kFrameStepMs;
    scene.before_frame(now);
    // The first seven frames let packets arrive and the screen settle; the shot is asked for just
    // before the eighth, at clock 1112, with no delay.
    if (k + 1 == kFrames) {
      app.shot_path = shot_file;
      app.shot_after_s = 0;
    }
    app.graphics->open_frame_budgets();
    app::run_frame_at(app, now);
  }
  // A path still set after the last frame means that no shot was taken, so an old or missing file
  // is not read as the result.
  if (app.shot_path || app.shot_failed) return base::Error{"the frame was not saved"};
  base::Result<assets::RgbaImage> shot = read_png(shot_file);
  // Done before the frame is compared or written as a new reference, so both sides carry the same
  // black box.
  if (shot && scene.hidden_box()) hide_box(*shot, *scene.hidden_box());
  return shot;
}

}  // namespace qlm::golden
