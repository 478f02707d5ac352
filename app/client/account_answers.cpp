// The answer of the menus' pending account-service request, settled by the request's kind.

#include "client/account_flows.hpp"
#include "client/world_entry.hpp"

#include <algorithm>
#include <utility>

namespace qlm::app {
namespace {

void show_information(MenuState& menu, std::string text) {
  menu.notice = std::move(text);
  menu.notice_is_error = false;
}

// A running game keeps its credentials: its NPC requests and a hand-over carry them. A sign-in
// from the form that replaced an account in use gives that account back.
void back_to_sign_in(App& app, AccountRequest& request) {
  if (app.session) return;
  app.credentials = std::move(request.account_before);
  if (app.credentials) app.signin_flags.guest_account = request.account_before_guest;
  MenuState& menu = app.menu;
  if (menu.screen == Screen::MainMenu) return;
  menu.show(Screen::SignIn);
  menu.focused_field = menu.fields[0].text.empty() ? 0 : 1;
}

void install_char_list(App& app, net::CharListReply list, AccountRequest& request) {
  const bool auto_play = request.auto_play;
  MenuState& menu = app.menu;
  // The list held is another account's when the form signed in over it: this answer is no refresh.
  if (list.account_id < 1 && (!menu.char_list || request.account_before)) {
    back_to_sign_in(app, request);
    show_error_notice(menu, "No account uses that email.");
    return;
  }
  if (app.credentials && !app.signin_flags.unsaved_credentials && !app.signin_flags.guest_account)
    save_login(menu.remember_me ? app.credentials : std::nullopt);
  menu.chosen_server = chosen_server_index(list, app.settings.preferredServer, menu.chosen_server);
  const world::CharacterChoice choice = auto_play_choice(list);
  menu.char_list = std::move(list);
  menu.guest = app.signin_flags.guest_account;
  if (app.session) return;
  if (menu.screen == Screen::SignIn || menu.screen == Screen::Busy) menu.show(Screen::CharSelect);
  if (!auto_play) return;
  enter_world_server(app, choice);
}

void settle_char_list_answer(App& app, AccountAnswer answer, AccountRequest& request) {
  auto outcome = handle_char_list_reply(std::move(answer));
  if (auto* list = std::get_if<net::CharListReply>(&outcome))
    return install_char_list(app, std::move(*list), request);
  AccountFailure& failure = std::get<AccountFailure>(outcome);
  if (request.account_before) {
    back_to_sign_in(app, request);
  } else if (!app.menu.char_list && !app.session) {
    // A resumed game has no list yet; its refresh failing signs nobody out while it runs.
    if (app.signin_flags.guest_account) {
      app.signin_flags.guest_account = false;
      // Only the service's own refusal of these credentials ends the saved guest; an outage or
      // an unreadable answer keeps it for the next try.
      if (failure.refused) save_guest(std::nullopt);
    }
    back_to_sign_in(app, request);
  }
  show_error_notice(app.menu, std::move(failure.message));
}

void settle_char_list(App& app, AccountAnswer answer, AccountRequest& request) {
  settle_char_list_answer(app, std::move(answer), request);
  // A world connection the start-up opened early that this answer did not enter with goes unused.
  app.early_game = EarlyGameHold{};
}

void settle_register(App& app, AccountAnswer answer) {
  if (auto failure = check_success_reply(std::move(answer))) {
    show_error_notice(app.menu, std::move(failure->message));
    app.menu.show(Screen::Register);
    app.menu.focused_field = 2;
    return;
  }
  if (app.signin_flags.guest_account) save_guest(std::nullopt);
  log_in(app, false);
}

// Delete, slot and skin purchases: a message, or the confirmation and a fresh character list.
void settle_purchase(App& app, AccountAnswer answer, std::optional<std::string> confirmation) {
  if (auto failure = check_success_reply(std::move(answer)))
    return show_error_notice(app.menu, std::move(failure->message));
  if (confirmation) show_information(app.menu, std::move(*confirmation));
  refresh_char_list(app);
}

void settle_change_password(App& app, AccountAnswer answer, std::string new_password) {
  if (auto failure = check_success_reply(std::move(answer)))
    return show_error_notice(app.menu, std::move(failure->message));
  if (app.credentials) {
    app.credentials->second = new_password;
    // The saved sign-in follows only when it is this account's and may be kept at all.
    const std::optional<Credentials> saved = read_saved_login();
    if (saved && saved->first == app.credentials->first && !app.signin_flags.unsaved_credentials &&
        !app.signin_flags.guest_account)
      save_login(app.credentials);
  }
  app.menu.set_field(1, std::move(new_password));
  show_information(app.menu, "Password changed.");
  app.menu.show(Screen::CharSelect);
}

template <class Rows, class Parse>
void settle_rows(App& app, AccountAnswer answer, std::optional<Rows>& rows, Parse parse) {
  AccountAnswer body = transport_error_message(std::move(answer));
  auto read = body ? parse(std::move(*body)) : decltype(parse(std::string()))(body.take_error());
  if (read) {
    rows = std::move(*read);
  } else {
    rows.emplace();
    // The panel shows the failure itself: an empty list would say that no one is on it.
    app.menu.legends_error = read.error().text;
    show_error_notice(app.menu, read.error().text);
  }
}

void settle_char_fame(App& app, AccountAnswer answer, uint32_t now_ms) {
  AccountAnswer body = transport_error_message(std::move(answer));
  auto memorial =
      body ? parse_char_fame_reply(std::move(*body)) : base::Result<net::CharFameReply>(body.take_error());
  if (memorial) {
    app.menu.memorial = std::move(*memorial);
    app.menu.show(Screen::Memorial);
    if (app.audio) app.audio->play_sfx("death_screen", 1.0f, 0, now_ms);
  } else {
    show_error_notice(app.menu, "You died. (" + memorial.error().text + ")");
    app.menu.show(Screen::CharSelect);
  }
  refresh_char_list(app);
}

void settle_guest(App& app, AccountAnswer answer) {
  auto outcome = handle_guest_reply(std::move(answer));
  if (auto* guest = std::get_if<Credentials>(&outcome)) {
    save_guest(*guest);
    return request_char_list(app, std::move(guest->first), std::move(guest->second), true);
  }
  show_error_notice(app.menu, std::move(std::get<AccountFailure>(outcome).message));
  app.menu.show(Screen::MainMenu);
}

// The first answered change that a later request replaced, else the pending request if answered;
// whichever it is leaves the list or the pending place.
std::optional<AccountRequest> take_answered(App& app, std::optional<AccountAnswer>& answer) {
  for (auto change = app.unanswered_changes.begin(); change != app.unanswered_changes.end(); ++change) {
    if ((answer = change->reply->take())) {
      AccountRequest request = std::move(*change);
      app.unanswered_changes.erase(change);
      return request;
    }
  }
  if (!app.account_request || !(answer = app.account_request->reply->take())) return std::nullopt;
  return std::exchange(app.account_request, std::nullopt);
}

}  // namespace

void settle_account_reply(App& app) {
  std::optional<AccountAnswer> answer;
  std::optional<AccountRequest> answered = take_answered(app, answer);
  if (!answered) return;
  AccountRequest request = std::move(*answered);
  app.menu.signing_in = false;
  using Kind = AccountRequest::Kind;
  switch (request.kind) {
    case Kind::CharList:
      return settle_char_list(app, std::move(*answer), request);
    case Kind::Register:
      return settle_register(app, std::move(*answer));
    case Kind::DeleteChar:
      return settle_purchase(app, std::move(*answer), std::nullopt);
    case Kind::BuyCharSlot:
      return settle_purchase(app, std::move(*answer), "You have a new character slot.");
    case Kind::BuySkin:
      if (auto failure = check_success_reply(std::move(*answer)))
        return show_error_notice(app.menu, std::move(failure->message));
      app.menu.skin_type = request.skin_type;
      // Owned from now on, so the list that is still on its way cannot offer it for sale again.
      if (app.menu.char_list) app.menu.char_list->owned_skins.push_back(request.skin_type);
      show_information(app.menu, "Skin bought.");
      return refresh_char_list(app);
    case Kind::ChangePassword:
      return settle_change_password(app, std::move(*answer), std::move(request.new_password));
    case Kind::FameList:
      return settle_rows(app, std::move(*answer), app.menu.fame_list, parse_fame_list_reply);
    case Kind::RecentDeaths:
      return settle_rows(app, std::move(*answer), app.menu.recent_deaths, parse_recent_fame_reply);
    case Kind::CharFame:
      return settle_char_fame(app, std::move(*answer), static_cast<uint32_t>(app.now_ms()));
    case Kind::Guest:
      return settle_guest(app, std::move(*answer));
  }
}

}  // namespace qlm::app
