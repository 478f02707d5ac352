// The menus' pending account-service request, settled once its worker has filled the slot: the
// character list (which may send the player into the world) and a dead character's memorial.

#include "base/unicode.hpp"
#include "frame/phases.hpp"
#include "net/fame_replies.hpp"
#include "shell/account_requests.hpp"
#include "shell/world_entry.hpp"

namespace qlm::app {
namespace {

// The class a new character gets when a sign-in that plays at once finds no living one.
constexpr uint16_t kAutoPlayClass = 0x030E;

void show_error(MenuState& menu, std::string text) {
  menu.notice = std::move(text);
  menu.notice_is_error = true;
}

// Drops the credentials on every path, but leaves the main menu showing when the player is already
// there; only other screens give way to the sign-in form.
void back_to_sign_in(App& app) {
  app.credentials.reset();
  MenuState& menu = app.menu;
  if (menu.screen == Screen::MainMenu) return;
  menu.screen = Screen::SignIn;
  menu.pending_confirm.reset();
  // An empty first field gets the focus; once it holds text, the second one does.
  menu.focused_field = menu.fields[0].text.empty() ? 0 : 1;
}

// Also runs for a refresh during a session, so storing the list is kept apart from changing
// screens.
void install_char_list(App& app, net::CharListReply list, bool auto_play) {
  MenuState& menu = app.menu;
  // An account id below 1 means an unknown account only while no list is held. A later list with
  // such an id is installed like any other.
  if (list.account_id < 1 && !menu.char_list) {
    back_to_sign_in(app);
    show_error(menu, "No account uses that email.");
    return;
  }
  if (app.credentials && !app.signin_flags.unsaved_credentials && !app.signin_flags.guest_account)
    save_login(menu.remember_me ? app.credentials : std::nullopt);
  for (size_t i = 0; i < list.servers.size(); ++i) {
    if (list.servers[i].name == app.settings.preferredServer) {
      menu.chosen_server = i;
      break;
    }
  }
  // Keeps the index inside the list: 5 with three servers becomes 2, and an empty list gives 0
  // because the size counts as at least 1.
  menu.chosen_server = std::min(menu.chosen_server, std::max<size_t>(list.servers.size(), 1) - 1);
  // Found before the list is moved into the menu, since the local list must not be read after
  // that.
  std::optional<int32_t> living;
  for (const net::CharEntry& character : list.chars) {
    if (!character.dead) {
      living = character.id;
      break;
    }
  }
  menu.char_list = std::move(list);
  menu.guest = app.signin_flags.guest_account;
  // With a session running, the new list is stored but neither the screen nor the world connection
  // is touched.
  if (app.session) return;
  if (menu.screen == Screen::SignIn || menu.screen == Screen::Busy) {
    menu.screen = Screen::CharSelect;
    menu.pending_confirm.reset();
  }
  if (!auto_play) return;
  if (living) {
    enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Load{*living}});
  } else {
    enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Create{kAutoPlayClass, 0}});
  }
}

// A transport failure and a reply that does not parse both end in one error notice. The success
// branch returns early, so `failure` is set whenever the code below runs.
void settle_char_list(App& app, base::Result<std::string> reply, bool auto_play) {
  auto body = transport_error_message(std::move(reply));
  std::optional<std::string> failure;
  if (!body) {
    failure = body.error().text;
  } else if (auto list = net::parse_chars(*body)) {
    return install_char_list(app, std::move(*list), auto_play);
  } else {
    failure = account_error_message(list.error().text);
  }
  // A failed refresh keeps the list already held and only shows the notice. Without a list there
  // is nothing to fall back on, so the sign-in ends and a guest account is given up.
  if (!app.menu.char_list) {
    if (app.signin_flags.guest_account) {
      save_guest(std::nullopt);
      app.signin_flags.guest_account = false;
    }
    back_to_sign_in(app);
  }
  show_error(app.menu, std::move(*failure));
}

void settle_char_fame(App& app, base::Result<std::string> reply) {
  auto body = transport_error_message(std::move(reply));
  // Carries a transport error over as the memorial's error, so one test below covers both
  // failures.
  auto memorial = body ? net::parse_char_fame(*body) : base::Result<net::CharFameReply>(body.take_error());
  MenuState& menu = app.menu;
  menu.pending_confirm.reset();
  if (memorial) {
    // The memorial screen comes with the menus; until then the character screen shows.
    menu.screen = Screen::CharSelect;
  } else {
    show_error(menu, "You died. (" + memorial.error().text + ")");
    menu.screen = Screen::CharSelect;
  }
  refresh_char_list(app);
}

}  // namespace

void settle_account_replies(App& app, FrameValues&) {
  if (!app.account_request) return;
  // An empty result means the worker has not finished; the request stays in place for a later
  // frame.
  std::optional<base::Result<std::string>> reply = app.account_request->reply->take();
  if (!reply) return;
  // The request is taken out and its slot emptied before settling, so that a request started by
  // the handlers below is not wiped afterwards.
  const AccountRequest request = std::move(*app.account_request);
  app.account_request.reset();
  app.menu.signing_in = false;
  switch (request.kind) {
    case AccountRequest::Kind::CharList:
      return settle_char_list(app, std::move(*reply), request.auto_play);
    case AccountRequest::Kind::CharFame:
      return settle_char_fame(app, std::move(*reply));
  }
}

}  // namespace qlm::app
