// The NPC panel's phases in a game of the scripted connection, with the panels' requests going to
// the loopback account service over real sockets.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "account_service/account_service.hpp"
#include "base/numbers.hpp"
#include "frame/frame_fixture.hpp"
#include "frame/phases.hpp"
#include "hud/hud_fixture.hpp"
#include "hud/npc_panel_draw.hpp"
#include "hud/stat_types.hpp"
#include "render/gpu_null.hpp"

namespace qlm::app {
namespace {

using world::testing::int_stat;
using world::testing::text_stat;

// A session comes from the base fixture's enter calls, while the account service is missing until
// start_service. Tests that talk only to the game server leave it out, and request_paths must not
// be called in them.
struct NpcPanelPhases : testing::FrameFixture {
  std::unique_ptr<account_service::AccountService> service;
  FrameValues frame;
  MarketWindow market;

  void start_service(account_service::AccountStore store) {
    account_service::AccountServiceOptions options;
    options.lifetime = std::chrono::seconds(60);
    auto started = account_service::AccountService::start(std::move(store), options);
    // A failed assertion here leaves this helper but not the test that called it.
    ASSERT_TRUE(started) << started.error().text;
    service = std::move(*started);
    // The service's address is known only once it has started. The credentials must belong to an
    // account in the store, or the requests would be refused.
    app.service = Service{service->base_url(), std::nullopt};
    app.credentials = Credentials{"tester@zarnhollow.test", "lantern"};
  }
  void start_service() { start_service(account_service::AccountStore::sample(2050)); }

  void open(NpcKind kind) {
    ASSERT_FALSE(open_npc_panel(kind, &*app.session->world, app.npc_panel, market, nullptr, defs));
  }
  // Frames of the reply step, 10 ms of the frame clock apart, until `done` holds (at most 5 s).
  bool settle_until(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      // Both clocks move: the frame clock makes scheduled loads due, and the real sleep gives the
      // service time to answer.
      frame.clock.now_ms += 10;
      settle_npc_service_replies(app, frame);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Both conditions are needed. Right after a promotion nothing is pending, but a load is still
  // scheduled 600 ms ahead.
  bool settled() { return settle_until([&] { return !app.npc_request.pending() && !app.npc_panel.load_at; }); }
  // Presses the middle of the first region of `kind` that the last draw registered.
  void click(NpcHitKind kind) {
    UiCtx ui = app.graphics->ui();
    // The regions come from drawing, so the panel is drawn in its present state before one is
    // looked up.
    draw_open_npc_panel(app, frame, ui);
    for (const NpcHitRegion& r : app.npc_panel.hits) {
      if (r.hit.kind != kind) continue;
      app.clicks.push_back({QueuedClick::kPress, r.rect.x + r.rect.w / 2, r.rect.y + r.rect.h / 2});
      run_npc_panel_input(app, frame);
      // Returns at once, because the input may have changed the panel whose regions this loop
      // walks.
      return;
    }
    ADD_FAILURE() << "no region of that kind";
  }
  std::vector<std::string> request_paths() const {
    std::vector<std::string> paths;
    for (const auto& r : service->requests()) paths.push_back(r.target);
    return paths;
  }
  // Looked up anew on each call, since reopening a panel replaces its kind; throws when another
  // kind of panel is open.
  npc_panel::Board& board() { return std::get<npc_panel::Board>(app.npc_panel.kind); }

  void SetUp() override {
    // The null device lets the panel's drawing code run, and so register its regions, without a
    // graphics card.
    auto renderer = render::Renderer::create(std::make_unique<render::gpu::NullDevice>(), 1280, 720);
    ASSERT_TRUE(renderer) << renderer.error().text;
    app.graphics = std::make_unique<Graphics>(Graphics{std::move(renderer).value()});
    app.graphics->definitions = defs;
    app.graphics->fonts =
        load_fonts(testing::read_font("DejaVuSans.ttf"), testing::read_font("DejaVuSans-Bold.ttf")).value();
    frame.layout = frame_layout(1280, 720);
    frame.clock.now_ms = 1000;
  }
};

TEST_F(NpcPanelPhases, TheBoardLoadsWithTheAccountsCredentialsAndSaveStoresIt) {
  start_service();
  enter(0, map_info(), {int_stat(stat::kGuildRank, 30), text_stat(stat::kGuildName, "Lanternwardens")});
  // The session has to be in the app before open(), which reads the world through it.
  app.set_session(std::move(game));
  open(NpcKind::GuildBoard);
  ASSERT_TRUE(settled());
  EXPECT_EQ(board().text, "Meet at the fountain.");
  const auto first = service->requests().at(0);
  EXPECT_EQ(first.target, "/guild/getBoard");
  const account_service::Form form = account_service::parse_form(first.body);
  EXPECT_EQ(form.at("guid"), "tester@zarnhollow.test");
  EXPECT_EQ(form.at("password"), "lantern");

  click(NpcHitKind::EditBoard);
  ASSERT_TRUE(board().edit);
  // Editing starts from the loaded text, so these characters are added to its end.
  app.npc_keys.push_back({KEY_NONE, " Bring lanterns."});
  run_npc_panel_input(app, frame);
  click(NpcHitKind::Submit);
  EXPECT_EQ(board().text, "Meet at the fountain. Bring lanterns.");  // shown at once
  EXPECT_FALSE(board().edit);
  // Checked before another settling frame runs, while the save is still in its slot.
  EXPECT_EQ(app.npc_request.kind, NpcRequestKind::SetBoard);
  ASSERT_TRUE(settled());
  EXPECT_FALSE(board().message);
  // Just these two: a save that worked isn't followed by another load of the board.
  EXPECT_THAT(request_paths(), ::testing::ElementsAre("/guild/getBoard", "/guild/setBoard"));
  EXPECT_EQ(account_service::parse_form(service->requests().at(1).body).at("board"),
            "Meet at the fountain. Bring lanterns.");

  // Reopened, the board shows what the service kept.
  close_npc_panel(app.npc_panel);
  open(NpcKind::GuildBoard);
  ASSERT_TRUE(settled());
  EXPECT_EQ(board().text, "Meet at the fountain. Bring lanterns.");
}

TEST_F(NpcPanelPhases, ABoardOfSpacesShowsTheEmptyText) {
  account_service::AccountStore store = account_service::AccountStore::sample(2050);
  // Set before the start, because the store is moved into the service. The text isn't empty, so
  // the placeholder has to look past the spaces.
  store.guild.board = "   ";
  start_service(std::move(store));
  enter_game();
  open(NpcKind::GuildBoard);
  ASSERT_TRUE(settled());
  EXPECT_EQ(board_placeholder(board()), "The board is empty.");
}

TEST_F(NpcPanelPhases, TheBoardIsNeverShownAsSavedWhenItWasNot) {
  start_service();
  enter(0, map_info(), {int_stat(stat::kGuildRank, 20)});
  app.set_session(std::move(game));
  open(NpcKind::GuildBoard);
  ASSERT_TRUE(settled());

  // Without a signed-in account the edit stays open and the board keeps its text.
  const std::optional<Credentials> account = std::exchange(app.credentials, std::nullopt);
  click(NpcHitKind::EditBoard);
  app.npc_keys.push_back({KEY_NONE, "!"});
  run_npc_panel_input(app, frame);
  click(NpcHitKind::Submit);
  EXPECT_EQ(board().text, "Meet at the fountain.");
  EXPECT_EQ(board().edit, "Meet at the fountain.!");
  EXPECT_EQ(board().message, std::string(kBoardNeedsSignInText));
  // Refused before sending: no request was started at all.
  EXPECT_FALSE(app.npc_request.pending());

  // A save that fails on the way keeps the typed text, and "Edit" takes it up again.
  app.credentials = account;
  const std::string base = app.service->account_base;
  // A loopback port where nothing is expected to listen, so the request fails on the way instead
  // of being answered.
  app.service->account_base = "http://127.0.0.1:1";
  // The edit is still open from the refused save, so it can be submitted again without retyping.
  click(NpcHitKind::Submit);
  // Waits for the message to change rather than for settled(), so the failure is read in the first
  // frame that shows it.
  ASSERT_TRUE(settle_until([&] { return board().message != std::string(kBoardNeedsSignInText); }));
  EXPECT_EQ(board().text, "Meet at the fountain.!");
  EXPECT_EQ(board().message, "Can't reach the server. Check your internet connection and try again.");
  app.service->account_base = base;
  ASSERT_TRUE(settled());
  // The service still holds the text without the exclamation mark, yet what was typed stays on the
  // board.
  EXPECT_EQ(board().text, "Meet at the fountain.!");
  click(NpcHitKind::EditBoard);
  EXPECT_EQ(board().edit, "Meet at the fountain.!");
}

TEST_F(NpcPanelPhases, TheStorageShowsTheServicesCountsAndAButtonReloadsIt) {
  account_service::AccountStore store = account_service::AccountStore::sample(2050);
  // The counts include an empty slot and one at the capacity of 50, and their order must survive
  // the trip.
  store.accounts.at("tester@zarnhollow.test").potions = {5, 0, 12, 1, 2, 3, 4, 50};
  start_service(std::move(store));
  enter_game();
  open(NpcKind::PotionStorage);
  ASSERT_TRUE(settled());
  const auto& storage = std::get<npc_panel::Storage>(app.npc_panel.kind);
  ASSERT_TRUE(storage.data);
  EXPECT_EQ(storage.data->counts, (std::vector<int32_t>{5, 0, 12, 1, 2, 3, 4, 50}));
  EXPECT_EQ(storage.data->capacity, 50);

  click(NpcHitKind::StorageButton);  // row 0's Max, the first button drawn
  const auto sent = link().sent_of<proto::client::UseStorage>();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].row, 0);
  EXPECT_EQ(sent[0].mode, 3);
  // click() doesn't move the frame clock, so the load time is exactly 800 ms after the press.
  EXPECT_EQ(app.npc_panel.load_at, int32_t(frame.clock.now_ms) + 800);
  ASSERT_TRUE(settled());
  // The second load shows that the scheduled time was reached and acted on.
  EXPECT_EQ(request_paths().back(), "/account/grabPotions");
  EXPECT_FALSE(app.left_down_on_world);
}

TEST_F(NpcPanelPhases, MembersLoadAndRankChangesGoToTheGameServer) {
  start_service();
  // The service lists Second as the Founder and Tester as an Initiate; the player leads the guild.
  enter(0, map_info(), {int_stat(stat::kGuildRank, 40), text_stat(stat::kName, "Second")});
  app.set_session(std::move(game));
  open(NpcKind::GuildChronicle);
  // Set while the list is still loading, so the arriving reply has to bring the page back into
  // range.
  std::get<npc_panel::Members>(app.npc_panel.kind).page = 3;
  ASSERT_TRUE(settled());
  const auto& members = std::get<npc_panel::Members>(app.npc_panel.kind);
  ASSERT_TRUE(members.list);
  EXPECT_EQ(members.list->guild_name, "Lanternwardens");
  EXPECT_EQ(members.page, 0u);  // a short list is shown from its first page
  ASSERT_FALSE(members.list->members.empty());

  // Presses the first Promote region drawn, which belongs to Tester.
  click(NpcHitKind::Promote);
  const auto ranks = link().sent_of<proto::client::ChangeGuildRank>();
  ASSERT_EQ(ranks.size(), 1u);
  EXPECT_EQ(ranks[0].player_name, "Tester");
  EXPECT_EQ(ranks[0].rank, 10);
  EXPECT_EQ(app.npc_panel.load_at, int32_t(frame.clock.now_ms) + 600);

  // 24.8 days in, the reload time passes the top of a signed 32-bit clock and still comes.
  frame.clock.now_ms = 0x7FFFFF00;
  ASSERT_TRUE(settled());
  const uint32_t clicked = frame.clock.now_ms;
  click(NpcHitKind::Promote);
  EXPECT_EQ(app.npc_panel.load_at, base::wrap_add(static_cast<int32_t>(clicked), 600));
  // Counted after the click, which sends a packet to the game server but asks the account service
  // for nothing yet.
  const size_t asked = request_paths().size();
  ASSERT_TRUE(settled());
  // The reload must not come early, as it could if the wrapped, negative time were compared as a
  // plain number.
  EXPECT_GE(frame.clock.now_ms, clicked + 600);
  EXPECT_EQ(request_paths().size(), asked + 1);
}

TEST_F(NpcPanelPhases, NameResultsAreTakenAndAnEmptyRefusalSaysItDidNotWork) {
  enter_game();
  open(NpcKind::NameChanger);
  app.type_text = "Ann";
  // One input step both types the text and submits it, because Enter is queued behind it.
  run_npc_panel_input(app, frame);
  ASSERT_EQ(link().sent_of<proto::client::ChooseName>().size(), 1u);
  EXPECT_EQ(link().sent_of<proto::client::ChooseName>()[0].name, "Ann");
  // This reference holds only while the entry panel stays open, so it isn't used after the
  // accepted result below.
  auto& entry = std::get<npc_panel::TextEntry>(app.npc_panel.kind);
  EXPECT_TRUE(entry.submitted);

  app.session->name_result = false;
  // An empty text still counts as an arrived result; a missing one would be ignored.
  app.session->name_error = "";
  settle_npc_service_replies(app, frame);
  EXPECT_FALSE(app.session->name_error);
  EXPECT_EQ(entry.message, "That didn't work.");
  // Cleared again, so the entry can be sent another time.
  EXPECT_FALSE(entry.submitted);

  app.session->name_result = true;
  app.session->name_error = "";
  settle_npc_service_replies(app, frame);
  EXPECT_FALSE(app.npc_panel.is_open());
}

// The side panel reads the player's name from the world: an accepted name is there at once.
TEST_F(NpcPanelPhases, AnAcceptedNameIsThePlayersNameAtOnce) {
  enter_game();
  // Copied into a string, so that it can't change along with the player's stats.
  const std::string before(app.session->world->player()->name().value_or(""));
  open(NpcKind::NameChanger);
  app.type_text = "Abc";
  run_npc_panel_input(app, frame);
  // A refusal arrives for a submitted entry too, so the result flag alone must keep the name from
  // changing.
  app.session->name_result = false;
  app.session->name_error = "Names are 1 to 10 letters, A to Z.";
  settle_npc_service_replies(app, frame);
  EXPECT_EQ(app.session->world->player()->name().value_or(""), before) << "a refused name changes nothing";

  app.npc_keys.push_back({key::Enter, std::nullopt});  // submitted again as it stands
  run_npc_panel_input(app, frame);
  ASSERT_EQ(link().sent_of<proto::client::ChooseName>().size(), 2u);
  app.session->name_result = true;
  app.session->name_error = "";
  settle_npc_service_replies(app, frame);
  EXPECT_FALSE(app.npc_panel.is_open());
  // No new stats were sent by the server here; the name comes from the text of the entry.
  EXPECT_EQ(app.session->world->player()->name(), "Abc");
}

TEST_F(NpcPanelPhases, TypedHookTextWaitsForAnEntryPanel) {
  enter_game();
  app.type_text = "Owls";
  open(NpcKind::GuildBoard);  // loading, not being edited
  run_npc_panel_input(app, frame);
  // The board isn't being edited, so the text is neither typed nor lost.
  EXPECT_EQ(app.type_text, "Owls");
  open(NpcKind::GuildRegister);
  run_npc_panel_input(app, frame);
  // Taken once it has been typed, so a later panel doesn't get it again.
  EXPECT_FALSE(app.type_text);
  const auto guilds = link().sent_of<proto::client::CreateGuild>();
  ASSERT_EQ(guilds.size(), 1u);
  EXPECT_EQ(guilds[0].guild_name, "Owls");
}

TEST_F(NpcPanelPhases, AClickOutsideClosesThePanelAndReachesNothingElse) {
  enter_game();
  open(NpcKind::NameChanger);
  UiCtx ui = app.graphics->ui();
  // Drawn first so that the panel has its regions; (5, 5) lies outside it in the corner of the
  // window.
  draw_open_npc_panel(app, frame, ui);
  // Set beforehand, so that finding it false at the end shows the input step cleared it.
  app.left_down_on_world = true;
  app.clicks.push_back({QueuedClick::kPress, 5, 5});
  // The press before it closes the panel, and this release must still be swallowed.
  app.clicks.push_back({QueuedClick::kRelease, 5, 5});
  run_npc_panel_input(app, frame);
  EXPECT_FALSE(app.npc_panel.is_open());
  EXPECT_TRUE(app.clicks.empty());
  EXPECT_FALSE(app.left_down_on_world);
}

}  // namespace
}  // namespace qlm::app
