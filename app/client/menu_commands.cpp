/*
 * Carries out what the menu queued: run_command sends each command to a world entry, an account
 * request, a window or the quit flag. Account requests pair a reply slot with the kind of answer
 * expected and are handed to start_account_request. Forms are checked before anything is sent, and
 * the first failed check becomes the notice. Commands that lack the service or the credentials
 * they need here do nothing. After the queue the chosen world server goes into the settings.
 */
#include "client/menu_commands.hpp"

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "client/account_flows.hpp"
#include "client/world_entry.hpp"
#include "menu/entry_screens.hpp"
#include "prefs/text_lines.hpp"

namespace qlm::app {
namespace {

// Counted in code points, not bytes. The messages of both forms spell out the 6, so they have to
// change with it.
constexpr size_t kMinPasswordLength = 6;

// next_code_point moves `at` forward, which is why the loop header has no step. Going by code
// points also finds white space outside ASCII.
bool has_white_space(std::string_view text) {
  for (size_t at = 0; at < text.size();)
    if (base::is_white_space(base::next_code_point(text, at))) return true;
  return false;
}

bool is_valid_email(std::string_view email) {
  const size_t at = email.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view domain = email.substr(at + 1);
  // `at` is the first @, so a second one can only be in the domain.
  if (domain.find('@') != std::string_view::npos || has_white_space(email)) return false;
  // Counts the dots, since the break at the last part skips the increment: "b.c" leaves 1 and
  // passes as 1 + 1 = 2 parts, "b" leaves 0 and fails. After a trailing dot `start` equals the
  // length, which substr allows, and the empty part is refused.
  size_t parts = 0;
  for (size_t start = 0;; ++parts) {
    const size_t dot = domain.find('.', start);
    if (domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start).empty())
      return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts + 1 >= 2;
}

// A request of `kind`, with the skin bought or the character deleted where it has one.
void start(App& app, AccountRequest::Kind kind, std::shared_ptr<net::ReplySlot> reply, uint16_t skin_type = 0,
           int32_t char_id = 0) {
  AccountRequest request;
  request.kind = kind;
  request.skin_type = skin_type;
  request.char_id = char_id;
  request.reply = std::move(reply);
  start_account_request(app, std::move(request));
}

void register_account(App& app) {
  MenuState& menu = app.menu;
  // The form's fields are 0 email, 1 password, 2 name and 3 confirmation, while the check takes
  // the name first.
  if (auto message = register_form_message(menu.fields[2].text, menu.fields[0].text, menu.fields[1].text,
                                           menu.fields[3].text))
    return show_error_notice(menu, std::move(*message));
  if (!app.service) return;
  std::optional<Credentials> guest;
  // Credentials go along only when the signed-in account is a guest; the busy text below follows
  // the same choice. Another signed-in account registers as if nobody were signed in.
  if (app.credentials && app.signin_flags.guest_account) guest = app.credentials;
  const std::string email(base::trim_white_space(menu.fields[0].text));
  const std::string name(base::trim_white_space(menu.fields[2].text));
  start(app, AccountRequest::Kind::Register,
        request_register(app.service->account_base, email, menu.fields[1].text, name, guest));
  show_busy_screen(menu, guest ? "Saving your progress…" : "Creating your account…");
}

void change_password(App& app) {
  MenuState& menu = app.menu;
  if (changes_in_flight(app).password) return;  // the button says it is saving
  if (auto message = password_change_message(menu.fields[1].text, menu.fields[4].text, menu.fields[5].text))
    return show_error_notice(menu, std::move(*message));
  if (!app.service || !app.credentials) return;
  // Filled by hand because start() has no parameter for the new password, which this request keeps
  // next to its reply.
  AccountRequest request;
  request.kind = AccountRequest::Kind::ChangePassword;
  request.new_password = menu.fields[4].text;
  request.reply = request_change_password(app.service->account_base, app.credentials->first,
                                          menu.fields[1].text, menu.fields[4].text);
  start_account_request(app, std::move(request));
  // No busy screen covers the form here, so a notice from an earlier failed attempt would
  // otherwise stay up while the new request runs.
  menu.notice.reset();
}

void show_legends(App& app, const std::string& span_key) {
  if (!app.service) return;
  // Both lists and the error go before the request starts, so the results of one span are not
  // shown under another.
  app.menu.fame_list.reset();
  app.menu.recent_deaths.reset();
  app.menu.legends_error.reset();
  // "recent" asks for the latest deaths, a different request and reply kind; other keys go to the
  // fame list as they are.
  if (span_key == "recent") {
    start(app, AccountRequest::Kind::RecentDeaths, request_recent_deaths(app.service->account_base));
  } else {
    start(app, AccountRequest::Kind::FameList, request_fame_list(app.service->account_base, span_key));
  }
}

void open_memorial(App& app, int32_t account_id, int32_t char_id, bool from_graveyard) {
  start_char_fame(app, account_id, char_id);
  // The two flags are opposites, so exactly one is set while the memorial loads.
  app.menu.memorial_from_graveyard = from_graveyard;
  app.menu.memorial_from_legends = !from_graveyard;
  app.menu.busy_text = "Reading the gravestone…";
  app.menu.show(Screen::Busy);
}

void play_as_guest(App& app) {
  // A saved guest is signed in again before a new one is considered; without this step, playing as
  // a guest would ask for another account even with one at hand.
  if (std::optional<Credentials> saved = read_saved_guest())
    return request_char_list(app, std::move(saved->first), std::move(saved->second), true);
  if (!app.service) return;
  start(app, AccountRequest::Kind::Guest, request_guest_account(app.service->account_base));
  show_busy_screen(app.menu, "Making you a guest account…");
}

void store_chosen_server(App& app) {
  const MenuState& menu = app.menu;
  // An index past the end stores nothing. pick_world_server would fall back to the first server
  // then, but that fallback is not the player's choice.
  if (!menu.char_list || menu.chosen_server >= menu.char_list->servers.size()) return;
  // The name goes into a line of the settings file, and is compared with what that file keeps.
  std::string name = without_control_bytes(menu.char_list->servers[menu.chosen_server].name);
  // This runs after every batch of commands, so an unchanged name must not cost a write of the
  // settings file.
  if (name == app.settings.preferredServer) return;
  app.settings.preferredServer = std::move(name);
  save_settings(app.settings);
}

void run_command(App& app, const MenuCommand& command) {
  using Kind = MenuCommand::Kind;
  // Worked out per command and not once per queue, since an earlier command of the same frame may
  // have changed the sign-in.
  const bool with_account = app.service && app.credentials;
  // A change already on its way is never sent again: the service would make it twice.
  const ChangesInFlight in_flight = changes_in_flight(app);
  switch (command.kind) {
    case Kind::LogIn:
      return log_in(app, false);
    case Kind::Register:
      return register_account(app);
    case Kind::PlayChar:
      return enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Load{command.char_id}});
    case Kind::CreateChar:
      return enter_world_server(
          app, world::CharacterChoice{world::CharacterChoice::Create{command.class_type, command.skin_type}});
    case Kind::DeleteChar:
      // Blocked per character: one deletion under way does not stop that of another. The 0 fills
      // the skin parameter so that the character id lands in its own.
      if (with_account && !in_flight.deleting(command.char_id))
        start(app, AccountRequest::Kind::DeleteChar,
              request_delete_char(app.service->account_base, *app.credentials, command.char_id), 0,
              command.char_id);
      return;
    case Kind::LogOut:
      return log_out(app);
    case Kind::BuyCharSlot:
      if (with_account && !in_flight.char_slot)
        start(app, AccountRequest::Kind::BuyCharSlot,
              request_buy_char_slot(app.service->account_base, *app.credentials));
      return;
    case Kind::BuySkin:
      // Blocked per skin, so two different skins can be bought at once.
      if (with_account && !in_flight.buying_skin(command.skin_type))
        start(app, AccountRequest::Kind::BuySkin,
              request_buy_skin(app.service->account_base, *app.credentials, command.skin_type),
              command.skin_type);
      return;
    case Kind::ChangePassword:
      return change_password(app);
    case Kind::ShowLegends:
      return show_legends(app, command.span_key);
    case Kind::OwnMemorial:
      // The command brings only the character id; the account id comes from the character list,
      // which therefore has to be there. A legends command carries both.
      if (app.menu.char_list && app.service)
        open_memorial(app, app.menu.char_list->account_id, command.char_id, true);
      return;
    case Kind::LegendsMemorial:
      if (app.service) open_memorial(app, command.account_id, command.char_id, false);
      return;
    case Kind::OpenChangelog:
      app.changelog.open_window();
      return;
    case Kind::OpenOptions:
      app.options.open_window();
      return;
    case Kind::PlayAsGuest:
      return play_as_guest(app);
    case Kind::Quit:
      // Only sets the flag: the rest of the queue still runs and the chosen server is still
      // stored.
      app.quit = true;
      return;
  }
}

}  // namespace

std::optional<std::string> register_form_message(std::string_view typed_name, std::string_view typed_email,
                                                 std::string_view password, std::string_view confirm) {
  if (base::trim_white_space(typed_name).empty()) return "Choose a name.";
  if (register_name_note(typed_name)) return "Names are up to 10 letters, A to Z, with no spaces.";
  const std::string_view email = base::trim_white_space(typed_email);
  if (email.empty()) return "Enter your email.";
  if (!is_valid_email(email)) return "That isn't a valid email address.";
  // Length comes before the confirmation, and the password is judged untrimmed, as it is sent.
  if (base::code_point_count(password) < kMinPasswordLength) return "Passwords need at least 6 characters.";
  if (confirm != password) return "The passwords don't match.";
  return std::nullopt;
}

std::optional<std::string> password_change_message(std::string_view current, std::string_view new_password,
                                                   std::string_view confirm) {
  if (new_password.empty() || current.empty()) return "Fill in every field.";
  // Here the mismatch is told before the length, the reverse of the register form: "abc" confirmed
  // as "abd" is reported as not matching.
  if (confirm != new_password) return "The new passwords don't match.";
  if (base::code_point_count(new_password) < kMinPasswordLength)
    return "Passwords need at least 6 characters.";
  return std::nullopt;
}

void run_menu_commands(App& app, std::vector<MenuCommand> commands) {
  for (const MenuCommand& command : commands) run_command(app, command);
  // Also reached with an empty queue, so a server picked without any command is remembered.
  store_chosen_server(app);
}

}  // namespace qlm::app
