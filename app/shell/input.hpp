#pragma once
// Input routing: the event handler records keys, clicks, wheel movement and the pointer on App,
// routed by what is on screen, and the frame driver consumes the records once per frame. Only a
// few toggles act at once (fullscreen, pause, the chat line, the windows' own keys).

#include "client/app.hpp"
#include "keys/key_index.hpp"

#include <span>
#include <string>

namespace qlm::app {

inline constexpr uint32_t kChatScrollStep = 7;   // lines per chat scroll step
inline constexpr double kWheelPixelsPerLine = 40;

void handle_key_event(App& app, const KeyEvent& event);
// Text without a key press goes where a press's text would go, as typed text (no key, no Ctrl):
// into the menu's field, the chat line, the market's search box or the NPC panel's field.
void handle_typed_text(App& app, const TypedText& event);
void handle_modifiers(App& app, const ModifiersEvent& event);
void handle_pointer_moved(App& app, const PointerMoved& event);
void handle_button(App& app, const ButtonEvent& event);
void handle_wheel(App& app, const WheelEvent& event);
void handle_focus(App& app, const FocusEvent& event);

// The text that opens a whisper: "/tell {name} " stepping through the recent whisper partners
// (older with each call, newer with Shift), or "/tell " without any.
std::string next_tell_recipient(App& app);

}  // namespace qlm::app
