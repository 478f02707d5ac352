/*
 * Plans the sign-in from the command line, the environment and the stored accounts, then carries
 * it out. The plan is made twice: start_sign_in_early uses it to send the character-list request
 * ahead and leaves that in app.early_sign_in, and start_session makes it anew, sets up the account
 * service, audio and updater, and runs the chosen branch. Both must reach the same account for the
 * early request to be of use. Only start_session shows a plan's error, as a notice on the main
 * menu.
 */
#include "shell/session_start.hpp"

#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "client/account_flows.hpp"
#include "client/world_entry.hpp"
#include "net/account_address.hpp"
#include "shell/session_options.hpp"
#include "update/hand_over_game.hpp"
#include "update/updater.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qlm::app {
namespace {

spdlog::logger& login_log() { return base::log("quillmoor::login"); }

void stop_with_notice(App& app, std::string notice) {
  app.menu.notice = std::move(notice);
  app.menu.notice_is_error = true;
  app.menu.show(Screen::MainMenu);
}

void show_main_menu(App& app) { app.menu.show(Screen::MainMenu); }

// An unset variable gives none and a variable set to nothing gives an empty string, a difference
// that choose_account_base depends on.
std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Re-entering the game needs a game in the record, an email in it and app.service, so the service
// must be set before this call. When one is absent or the greeting cannot be built, the record's
// account signs in again; with no email the player gets the main menu.
void resume_game(App& app, Resume resume, GameKeyOverride game_key) {
  base::log("quillmoor").info("carrying on from version {}", base::escape_for_log(resume.from_version));
  // Keeps a negative clock reading out of the restored chat's times.
  const int32_t now_ms = std::max(app.now_ms(), 0);
  // A guest stays a guest: the record carries its id like an email, and the saved guest tells it.
  bool guest = false;
  if (!resume.email.empty()) {
    const std::optional<Credentials> saved_guest = read_saved_guest();
    guest = saved_guest && saved_guest->first == resume.email && saved_guest->second == resume.password;
    // Only an ordinary account is put into the form fields; a guest's id and password stay out of
    // them.
    if (!guest) {
      app.menu.set_field(0, resume.email);
      app.menu.set_field(1, resume.password);
    }
    app.credentials = Credentials{resume.email, resume.password};
    app.signin_flags.unsaved_credentials = true;
    app.signin_flags.guest_account = guest;
  }
  // Set before the game is tried, so the window placement is handed on even when the player has to
  // sign in again.
  app.resume_placement = resume.window;

  if (resume.game && app.service && app.credentials) {
    const ResumeGame& game = *resume.game;
    // The record's game id, key time and key go into the greeting in open_resumed_game.
    auto hello = build_hello(*app.credentials, game.game_id, game.key_time, {}, game_key);
    if (hello) {
      app.set_session(open_resumed_game(game, app.service->relay_base, std::move(*hello),
                                        restored_chat(std::move(resume.chat), now_ms), app.open_game_link));
      // A saved camera angle replaces the one the session opened with, so this has to follow
      // set_session.
      if (app.settings.cameraAngle) app.session->camera_angle = *app.settings.cameraAngle;
      show_main_menu(app);
      app.menu.screen = Screen::CharSelect;
      refresh_char_list(app);
      return;
    }
    // Without the game server's key the game cannot be greeted: sign in again instead.
    base::log("quillmoor").warn("cannot re-enter the game: {}", hello.error().text);
  }
  // The guest's pair was not put into the form, so it is passed on directly; the ordinary account
  // signs in after its fields were filled above.
  if (app.credentials && guest) {
    request_char_list(app, app.credentials->first, app.credentials->second, false);
  } else if (app.credentials) {
    log_in(app, false);
  } else {
    show_main_menu(app);
  }
}

// Signs in with the saved account from the main menu. The credentials and the signing-in state
// change only once the request has been posted, so a false answer from post_char_list leaves both
// as they were.
void quiet_saved_sign_in(App& app, const Credentials& saved) {
  app.menu.set_field(0, saved.first);
  app.menu.set_field(1, saved.second);
  show_main_menu(app);
  // Read back from the form, so that what is sent is what the fields hold. Only the email is
  // trimmed, since spaces may belong to a password.
  const std::string email(base::trim_white_space(app.menu.fields[0].text));
  const std::string password = app.menu.fields[1].text;
  if (email.empty() || password.empty()) return;
  if (!post_char_list(app, Credentials{email, password}, false)) return;
  app.credentials = Credentials{email, password};
  app.signin_flags.guest_account = false;
  app.menu.signing_in = true;
}

}  // namespace

base::Result<Credentials> read_credentials_file(const std::string& path) {
  std::ifstream file(base::text_to_path(path), std::ios::binary);
  // A stream need not set errno when opening fails; the fallback keeps the notice from naming
  // error 0, which would read as a success.
  if (!file) return base::Error{fmt::format("{}: {}", path, std::strerror(errno ? errno : ENOENT))};
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad()) return base::Error{fmt::format("{}: {}", path, std::strerror(errno ? errno : EIO))};
  const std::string text = std::move(contents).str();
  if (!base::is_valid_utf8(text)) return base::Error{fmt::format("{}: stream did not contain valid UTF-8", path)};
  auto email = find_key_line(text, "email", path);
  if (!email) return email.take_error();
  auto password = find_key_line(text, "password", path);
  if (!password) return password.take_error();
  return Credentials{std::move(*email), std::move(*password)};
}

namespace {

// What the start-up reads before it changes anything: the command line, the account service and
// the sign-in it will make. Taken twice (for the early sign-in request and for the start-up
// itself), so it reads and decides only.
struct SignInPlan {
  // Already without trailing slashes, as relay_base_for needs it.
  std::string account_base;
  SignInBranch branch = SignInBranch::MainMenu;
  // At most one of these is set. With the Resume branch it can still be from_file, which is then
  // left unused.
  std::optional<Credentials> from_file, saved_login, saved_guest;
};

base::Result<SignInPlan> plan_sign_in(const App& app) {
  auto options = check_arguments(app.args);
  if (!options) return options.take_error();
  SignInPlan plan;
  plan.account_base = std::string(
      trim_trailing_slashes(choose_account_base(options->account, environment_value("QLM_ACCOUNT"))));
  // The file is read even when a handed-over game will take precedence, so a bad file stops the
  // start-up in that case too.
  if (options->credentials) {
    auto read = read_credentials_file(*options->credentials);
    if (!read) return read.take_error();
    plan.from_file = std::move(*read);
  }
  const bool resume = app.resume.has_value();
  // A saved account is read only when nothing stronger applies. The conditions follow the order of
  // choose_sign_in and must change together with it.
  if (!resume && !plan.from_file) plan.saved_login = read_saved_login();
  if (!resume && !plan.from_file && !plan.saved_login) plan.saved_guest = read_saved_guest();
  plan.branch = choose_sign_in(resume, plan.from_file.has_value(), plan.saved_login.has_value(),
                               plan.saved_guest.has_value());
  return plan;
}

// The account the sign-in will ask the character list of, as the sign-in forms trim it.
std::optional<Credentials> planned_sign_in_account(const SignInPlan& plan) {
  const std::optional<Credentials>* chosen = nullptr;
  bool trimmed = true;
  switch (plan.branch) {
    case SignInBranch::CredentialsFile:
      chosen = &plan.from_file;
      break;
    case SignInBranch::SavedLogin:
      chosen = &plan.saved_login;
      break;
    case SignInBranch::SavedGuest:
      chosen = &plan.saved_guest;
      // The SavedGuest branch passes the guest's id on as stored, so trimming it here could make
      // the early request ask for a different account.
      trimmed = false;
      break;
    case SignInBranch::Resume:
    case SignInBranch::MainMenu:
      return std::nullopt;
  }
  if (!chosen || !*chosen) return std::nullopt;
  Credentials account = **chosen;
  if (trimmed) account.first = std::string(base::trim_white_space(account.first));
  // Checked after trimming, so an email of spaces alone counts as empty and no early request is
  // made for it.
  if (account.first.empty() || account.second.empty()) return std::nullopt;
  return account;
}

// The plan comes first, so that a refused argument or a bad credentials file returns before the
// audio, updater or service is replaced.
void start_planned_session(App& app, GameKeyOverride game_key) {
  auto plan = plan_sign_in(app);
  if (!plan) return stop_with_notice(app, plan.error().text);
  const std::string& account_base = plan->account_base;
  std::optional<Credentials>& from_file = plan->from_file;
  std::optional<std::string> relay_base = relay_base_for(account_base);
  // The address may carry a user name and password: they never reach a log line or the screen.
  const std::string shown_base = net::url_for_display(account_base);
  login_log().info("account server {}, game {}", base::escape_for_log(shown_base),
                   base::escape_for_log(relay_base ? net::url_for_display(*relay_base) : "over TCP"));
  if (net::credentials_travel_in_clear(account_base))
    login_log().warn("the account server {} is not reached over https: passwords travel in the clear",
                     base::escape_for_log(shown_base));
  app.menu.server_label = "Account server: " + shown_base;

  app.audio.reset();
  app.audio.emplace(account_base, app.sound_library);
  // Cleared first because the assignment below would otherwise create the new updater while the
  // old one still exists.
  app.updater.reset();
  app.updater = start_updater(account_base, app.args);
  // This moves relay_base away, so the log line above must come before it. The branches below need
  // the service in place.
  app.service = Service{account_base, std::move(relay_base)};

  // Taken out of `app` so that a later start does not enter the same game again. The plan was made
  // while it was still there, so it is set whenever the branch is Resume.
  std::optional<Resume> resume = std::exchange(app.resume, std::nullopt);
  std::optional<Credentials>& saved_login = plan->saved_login;
  std::optional<Credentials>& saved_guest = plan->saved_guest;

  // choose_sign_in names a source only when it is present, which is what allows the cases to
  // dereference theirs unchecked.
  switch (plan->branch) {
    case SignInBranch::Resume:
      return resume_game(app, std::move(*resume), game_key);
    case SignInBranch::CredentialsFile:
      app.menu.set_field(0, from_file->first);
      app.menu.set_field(1, from_file->second);
      app.menu.remember_me = false;
      app.signin_flags.unsaved_credentials = true;
      // start_sign_in_early tests the same "--stay" condition before it prepares a world
      // connection; the two must agree.
      return log_in(app, !has_argument(app.args, "--stay"));
    case SignInBranch::SavedLogin:
      return quiet_saved_sign_in(app, *saved_login);
    case SignInBranch::SavedGuest:
      show_main_menu(app);
      return request_char_list(app, std::move(saved_guest->first), std::move(saved_guest->second), false);
    case SignInBranch::MainMenu:
      return show_main_menu(app);
  }
}

}  // namespace

void start_sign_in_early(App& app) {
  app.early_sign_in.reset();
  auto plan = plan_sign_in(app);
  // The error is dropped here because start_session makes the plan again and reports it.
  if (!plan) return;
  std::optional<Credentials> account = planned_sign_in_account(*plan);
  if (!account) return;
  EarlyGameHold world;
  net::ReplyHook on_reply;
  // A credentials file's sign-in plays at once: its world connection starts with the list's answer.
  if (plan->branch == SignInBranch::CredentialsFile && !has_argument(app.args, "--stay")) {
    // The hook holds its own reference, so the slot still exists when the answer arrives, even if
    // the hold is gone by then.
    auto slot = std::make_shared<EarlyGameSlot>();
    world = EarlyGameHold(slot);
    // The hook can run after this function has returned, so it captures copies of what it needs
    // and no reference to `app`.
    on_reply = [slot, account = *account,
                service = Service{plan->account_base, relay_base_for(plan->account_base)},
                preferred = app.settings.preferredServer,
                open = app.open_game_link](const base::Result<std::string>& reply) {
      // A failed request, an unreadable list or a game that does not open just leaves the slot
      // without an offer.
      if (!reply) return;
      base::Result<net::CharListReply> list = net::parse_chars(*reply);
      if (!list) return;
      if (std::optional<EarlyGame> game = open_early_game(*list, account, service, preferred, open))
        slot->offer(std::move(*game));
    };
  }
  app.early_sign_in = EarlySignIn{plan->account_base, *account,
                                  request_char_list_form(plan->account_base, *account, std::move(on_reply)),
                                  std::move(world)};
}

void start_session(App& app, GameKeyOverride game_key) {
  // A session still running is finished before the service, audio and updater are replaced.
  if (app.session) app.session->finish();
  app.end_session();
  start_planned_session(app, game_key);
  // An early request the sign-in did not take asked for something else: it is dropped.
  app.early_sign_in.reset();
}

}  // namespace qlm::app
