/*
 * Turns the hand-over record into a line of JSON and back, and builds the arguments the new
 * version is started with. The describe_json overloads name the keys once for both directions, so
 * json::write and json::read cannot drift apart. read_resume goes through three gates in order,
 * the capped read, the UTF-8 check and the parser, and a failure at one of them gives no record.
 */
#include "update/resume.hpp"

#include "base/log.hpp"
#include "base/utf8.hpp"

namespace qlm::app {

namespace json = base::json;

constexpr auto describe_json(json::Tag<ResumeGame>) {
  return json::record(
      "ResumeGame", json::required("host", &ResumeGame::host), json::required("port", &ResumeGame::port),
      json::required("game_id", &ResumeGame::game_id), json::required("key_time", &ResumeGame::key_time),
      json::required("key", &ResumeGame::key), json::required("char_id", &ResumeGame::char_id),
      json::required("name", &ResumeGame::name));
}

constexpr auto describe_json(json::Tag<ResumeChat>) {
  return json::record("ResumeChat", json::required("name", &ResumeChat::name),
                      json::required("recipient", &ResumeChat::recipient),
                      json::required("text", &ResumeChat::text),
                      json::required("name_color", &ResumeChat::name_color),
                      json::required("text_color", &ResumeChat::text_color),
                      json::required("stars", &ResumeChat::stars), json::required("age", &ResumeChat::age));
}

constexpr auto describe_json(json::Tag<WindowState>) {
  return json::record("WindowState", json::required("x", &WindowState::x),
                      json::required("y", &WindowState::y), json::required("width", &WindowState::width),
                      json::required("height", &WindowState::height),
                      json::required("maximized", &WindowState::maximized),
                      json::required("fullscreen", &WindowState::fullscreen));
}

// Only "game" is optional: it is written as null when unset, and both null and a missing key read
// back as no game.
constexpr auto describe_json(json::Tag<Resume>) {
  return json::record("Resume", json::required("from_version", &Resume::from_version),
                      json::required("email", &Resume::email), json::required("password", &Resume::password),
                      json::optional("game", &Resume::game), json::required("window", &Resume::window),
                      json::required("chat", &Resume::chat));
}

base::Result<Resume, json::JsonError> parse_resume(std::string_view line) { return json::read<Resume>(line); }

std::string resume_line(const Resume& resume) {
  std::string line = json::write(resume);
  line += '\n';
  return line;
}

namespace {

enum class LineRead { line, failed, too_long };

// The end of input also completes a line, even an empty one, which the parser then refuses.
LineRead read_line(std::FILE* in, std::string& line) {
  for (;;) {
    const int c = std::fgetc(in);
    if (c == EOF) return std::ferror(in) ? LineRead::failed : LineRead::line;
    // Tested after the read and before the store, so `line` never outgrows the limit, though one
    // byte more has left the stream. The line feed counts too.
    if (line.size() == kResumeLineLimit) return LineRead::too_long;
    line.push_back(static_cast<char>(c));
    if (c == '\n') return LineRead::line;
  }
}

}  // namespace

std::optional<Resume> read_resume(std::FILE* in) {
  std::string line;
  const LineRead read = read_line(in, line);
  if (read == LineRead::failed) return std::nullopt;
  if (read == LineRead::too_long) {
    base::log("quillmoor::update").warn("--resume: the record is longer than {} bytes", kResumeLineLimit);
    return std::nullopt;
  }
  if (!base::is_valid_utf8(line)) return std::nullopt;
  auto resume = parse_resume(line);
  if (!resume) {
    base::log("quillmoor::update").warn("--resume: {}", resume.error().text());
    return std::nullopt;
  }
  return std::move(*resume);
}

int32_t chat_age(int32_t now, int32_t time) {
  // Unsigned subtraction wraps where signed overflow would be undefined: INT32_MIN minus 1 gives
  // INT32_MAX.
  return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(time));
}

// age = now - time, so time = now - age is the same subtraction. With now 300 and age 5000 the
// time is -4700, and the line is still 5000 ms old.
int32_t chat_time_from_age(int32_t now, int32_t age) { return chat_age(now, age); }

std::vector<std::string> hand_over_arguments(std::span<const std::string> args) {
  std::vector<std::string> passed{"--resume"};
  // Starts past the program name. `i + 1 < size` leaves out a final "--account" without a value
  // and, unlike `i < size - 1`, holds for an empty list.
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--account") {
      passed.push_back(args[i]);
      passed.push_back(args[i + 1]);
      break;
    }
  }
  return passed;
}

}  // namespace qlm::app
