/*
 * Hands out named loggers that share one sink and takes their levels from a filter text.
 * init_logging turns the filter into directives, prepares the sink, and applies both to the
 * loggers that already exist; log finds or creates a logger under the same mutex. Either may come
 * first: a logger made before set-up is silent and is switched on in place later. Loggers are
 * never removed from the registry, so the references log returns stay valid across a new set-up.
 */
#include "base/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "base/utf8.hpp"

namespace qlm::base {
namespace {

struct Directive {
  std::string target;  // empty: the default level
  spdlog::level::level_enum level;
};

// The mutex guards the other members. A null sink means init_logging has not run yet, and
// std::less<> lets log search by string_view without building a string.
struct LogRegistry {
  std::mutex mutex;
  std::vector<Directive> directives;
  spdlog::sink_ptr sink;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

// The one process-wide logger state.
LogRegistry& registry() {
  // Built on the first call, so logging from another file's static initialiser finds it ready.
  static LogRegistry r;
  return r;
}

// Ignores case in `text` only, since the table is lower case. `out` is left untouched when the
// name is unknown.
bool parse_level(std::string_view text, spdlog::level::level_enum& out) {
  static const std::pair<std::string_view, spdlog::level::level_enum> names[] = {
      {"error", spdlog::level::err},   {"warn", spdlog::level::warn},   {"info", spdlog::level::info},
      {"debug", spdlog::level::debug}, {"trace", spdlog::level::trace}, {"off", spdlog::level::off}};
  for (const auto& [name, level] : names) {
    if (text.size() == name.size()) {
      bool same = true;
      for (size_t i = 0; i < text.size(); ++i) {
        // tolower is undefined for negative values, which a plain char above 0x7F can have.
        same = same && std::tolower(static_cast<unsigned char>(text[i])) == name[i];
      }
      if (same) {
        out = level;
        return true;
      }
    }
  }
  return false;
}

// "info,qlm_render=warn" is cut at 4 and at its end, 20, giving {"", info} and {"qlm_render",
// warn}; `start` is then 21 and the loop ends. Empty items are skipped.
std::vector<Directive> parse_filter(std::string_view filter) {
  std::vector<Directive> out;
  size_t start = 0;
  while (start <= filter.size()) {
    size_t end = filter.find(',', start);
    if (end == std::string_view::npos) end = filter.size();
    std::string_view item = filter.substr(start, end - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    spdlog::level::level_enum level;
    if (const size_t eq = item.find('='); eq != std::string_view::npos) {
      // An unknown level drops the item. Only the item's outer spaces were trimmed, so "a = warn"
      // is dropped too.
      if (parse_level(item.substr(eq + 1), level)) out.push_back({std::string(item.substr(0, eq)), level});
    } else if (!item.empty()) {
      // Level names win over targets: "debug" sets the default, while "verbose" is taken as a
      // target.
      if (parse_level(item, level)) {
        out.push_back({"", level});
      } else {
        out.push_back({std::string(item), spdlog::level::trace});  // a bare target: everything
      }
    }
    start = end + 1;
  }
  return out;
}

bool target_matches(std::string_view target, std::string_view prefix) {
  if (prefix.empty()) return true;
  if (target.substr(0, prefix.size()) != prefix) return false;
  // The prefix must end at a "::" boundary: "qlm_net" covers "qlm_net::tls" but "qlm" does not.
  return target.size() == prefix.size() || target.substr(prefix.size(), 2) == "::";
}

spdlog::level::level_enum level_for(const std::vector<Directive>& directives, std::string_view target) {
  spdlog::level::level_enum level = spdlog::level::err;  // a filter without a default shows errors
  size_t best = 0;
  bool found = false;
  for (const auto& d : directives) {
    // The longest matching target wins wherever it stands in the filter; between equal targets the
    // later one wins.
    if (target_matches(target, d.target) && (!found || d.target.size() >= best)) {
      level = d.level;
      best = d.target.size();
      found = true;
    }
  }
  return level;
}

std::string env_or_empty(const char* name) {
  // getenv gives null for an unset variable, and a std::string must not be built from null. Unset
  // and empty thus both select the default filter.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

LogConfig log_config_from_environment() {
  return LogConfig{env_or_empty("QLM_LOG"), env_or_empty("QLM_LOG_STYLE"), nullptr};
}

void init_logging() { init_logging(log_config_from_environment()); }

void init_logging(const LogConfig& config) {
  LogRegistry& r = registry();
  std::lock_guard lock(r.mutex);
  // A given filter replaces both defaults, so "info" alone also puts kGpuLayerTarget at info.
  r.directives = config.filter.empty()
                     ? std::vector<Directive>{{"", spdlog::level::info},
                                              {std::string(kGpuLayerTarget), spdlog::level::warn}}
                     : parse_filter(config.filter);
  if (config.sink) {
    r.sink = config.sink;
  } else {
    const auto mode = config.style == "always" ? spdlog::color_mode::always
                      : config.style == "never" ? spdlog::color_mode::never
                                                : spdlog::color_mode::automatic;
    r.sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(mode);
  }
  r.sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(
      "%Y-%m-%dT%H:%M:%S.%eZ %^%-5l%$ %n: %v", spdlog::pattern_time_type::utc));
  // The sink lets everything through, so the level of each logger alone decides.
  r.sink->set_level(spdlog::level::trace);
  for (auto& [name, logger] : r.loggers) {
    logger->sinks() = {r.sink};
    logger->set_level(level_for(r.directives, name));
  }
}

spdlog::logger& log(std::string_view target) {
  LogRegistry& r = registry();
  std::lock_guard lock(r.mutex);
  // Search and insertion happen under one lock, so two threads asking for a new target get the
  // same logger.
  if (auto it = r.loggers.find(target); it != r.loggers.end()) return *it->second;
  if (!r.sink) {
    // Logging before set-up goes nowhere, so nothing is written before the logger is installed.
    auto quiet = std::make_shared<spdlog::logger>(std::string(target));
    quiet->set_level(spdlog::level::off);
    return *r.loggers.emplace(std::string(target), quiet).first->second;
  }
  auto logger = std::make_shared<spdlog::logger>(std::string(target), r.sink);
  logger->set_level(level_for(r.directives, target));
  logger->flush_on(spdlog::level::trace);
  return *r.loggers.emplace(std::string(target), logger).first->second;
}

std::string escape_for_log(std::string_view text) {
  const std::string valid = decode_utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  // Unsigned, so UTF-8 bytes from 0x80 up do not compare as below 0x20 and pass through unchanged.
  for (unsigned char c : valid) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Doubled so that a backslash and n in the text cannot be confused with an escaped newline.
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

}  // namespace qlm::base
