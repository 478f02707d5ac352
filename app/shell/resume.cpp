/*
 * Ties the fields of the hand-over record to their JSON names and reads a record from one line.
 * Each describe_json overload lists one struct's fields; json::read picks the overload by its Tag
 * type, so the overloads belong in the same namespace as the structs. The names are a format
 * shared between two versions of the program: renaming one here stops a record written with the
 * old name from being read.
 */
#include "shell/resume.hpp"

namespace qlm::app {

namespace json = base::json;

constexpr auto describe_json(json::Tag<ResumeGame>) {
  return json::record("ResumeGame", json::required("host", &ResumeGame::host),
                      json::required("port", &ResumeGame::port), json::required("game_id", &ResumeGame::game_id),
                      json::required("key_time", &ResumeGame::key_time), json::required("key", &ResumeGame::key),
                      json::required("char_id", &ResumeGame::char_id), json::required("name", &ResumeGame::name));
}

constexpr auto describe_json(json::Tag<ResumeChat>) {
  return json::record("ResumeChat", json::required("name", &ResumeChat::name),
                      json::required("recipient", &ResumeChat::recipient), json::required("text", &ResumeChat::text),
                      json::required("name_color", &ResumeChat::name_color),
                      json::required("text_color", &ResumeChat::text_color),
                      json::required("stars", &ResumeChat::stars), json::required("age", &ResumeChat::age));
}

constexpr auto describe_json(json::Tag<WindowState>) {
  return json::record("WindowState", json::required("x", &WindowState::x), json::required("y", &WindowState::y),
                      json::required("width", &WindowState::width), json::required("height", &WindowState::height),
                      json::required("maximized", &WindowState::maximized),
                      json::required("fullscreen", &WindowState::fullscreen));
}

// Only game may be absent, for a hand-over outside a game. The chat list has to be present even
// when it is empty.
constexpr auto describe_json(json::Tag<Resume>) {
  return json::record("Resume", json::required("from_version", &Resume::from_version),
                      json::required("email", &Resume::email), json::required("password", &Resume::password),
                      json::optional("game", &Resume::game), json::required("window", &Resume::window),
                      json::required("chat", &Resume::chat));
}

base::Result<Resume, json::JsonError> parse_resume(std::string_view line) { return json::read<Resume>(line); }

}  // namespace qlm::app
