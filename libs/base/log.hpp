#pragma once
// The process-wide logger: one spdlog logger per target ("quillmoor", "quillmoor::login",
// "qlm_net::tls", ...), all writing to one standard-error sink. The filter is read from QLM_LOG
// ("info,qlm_render=warn": a bare level sets the default, "target=level" a target and everything
// below it, the longest target winning); QLM_LOG_STYLE is "always", "never" or anything else for
// automatic colour.

#include <spdlog/logger.h>

#include <string>
#include <string_view>

namespace qlm::base {

// Target of the GPU layer's own messages, kept at warn unless the filter says otherwise.
inline constexpr std::string_view kGpuLayerTarget = "qlm_gpu";

struct LogConfig {
  std::string filter;           // QLM_LOG syntax; empty means the default filter
  std::string style;            // QLM_LOG_STYLE value
  spdlog::sink_ptr sink;        // null: standard error with the chosen colour style
};

// The filter and the style from QLM_LOG and QLM_LOG_STYLE, writing to standard error.
LogConfig log_config_from_environment();
// Installs the logger from QLM_LOG and QLM_LOG_STYLE.
void init_logging();
// Installs (or re-installs, for tests) the logger with an explicit configuration.
void init_logging(const LogConfig& config);

// The logger of one target, created on first use. Safe from any thread.
spdlog::logger& log(std::string_view target);

// Server and file text made safe for one log line: control characters become escapes.
std::string escape_for_log(std::string_view text);

}  // namespace qlm::base
