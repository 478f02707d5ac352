#pragma once
// The commands the menu's keys and clicks queued in one frame, run after the frame is presented,
// and the checks of the register and change-password forms.

#include "client/app.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::app {

// The first failed check of the register form, in the order the player is told: name, email,
// password length, confirmation.
std::optional<std::string> register_form_message(std::string_view typed_name, std::string_view typed_email,
                                                 std::string_view password, std::string_view confirm);
// The first failed check of the change-password form.
std::optional<std::string> password_change_message(std::string_view current, std::string_view new_password,
                                                   std::string_view confirm);

// Runs the commands in queue order, then remembers the chosen world server in the settings.
void run_menu_commands(App& app, std::vector<MenuCommand> commands);

}  // namespace qlm::app
