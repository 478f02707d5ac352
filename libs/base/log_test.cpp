/*
 * Runs the logging set-up against an in-memory stream and checks which messages get through and
 * how they look. The filter tests construct a Captured, which installs a filter, then log through
 * named loggers and search the collected text. The installed filter is shared by the loggers, so
 * each check relies on the Captured made last. The escaping test calls its function directly and
 * needs no set-up.
 */
#include "base/log.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

using namespace qlm::base;

namespace {
struct Captured {
  std::ostringstream out;
  explicit Captured(const std::string& filter) {
    init_logging({filter, "never", std::make_shared<spdlog::sinks::ostream_sink_mt>(out)});
  }
};
}  // namespace

TEST(Log, DefaultFilterIsInfoAndWarnForTheGpuLayer) {
  Captured c("");
  log("quillmoor").info("hello");
  log("quillmoor").debug("hidden");
  log("qlm_gpu").info("hidden too");
  log("qlm_gpu").warn("gpu warning");
  const std::string text = c.out.str();
  EXPECT_NE(text.find("quillmoor: hello"), std::string::npos);
  EXPECT_EQ(text.find("hidden"), std::string::npos);
  EXPECT_NE(text.find("qlm_gpu: gpu warning"), std::string::npos);
}

TEST(Log, FilterDirectivesApplyToTargetsAndTheirChildrenLongestFirst) {
  // Both quillmoor=debug and quillmoor::login=error match "quillmoor::login::store", and the
  // longer one decides. "quillmoorx" is no child of quillmoor, as no "::" follows the name, so the
  // bare warn covers it. A target without a level, like qlm_net, lets even trace through.
  Captured c("warn,quillmoor=debug,quillmoor::login=error,qlm_net");
  log("quillmoor").debug("a");
  log("quillmoor::game").debug("b");
  log("quillmoor::login").warn("c-hidden");
  log("quillmoor::login::store").error("d");
  log("quillmoorx").info("e-hidden");
  log("qlm_net::tls").trace("f");
  const std::string text = c.out.str();
  for (const char* shown : {"quillmoor: a", "quillmoor::game: b", "quillmoor::login::store: d", "qlm_net::tls: f"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  }
  EXPECT_EQ(text.find("hidden"), std::string::npos);
}

TEST(Log, LoggersMadeBeforeReinstallFollowTheNewFilter) {
  { Captured c("error"); log("qlm_data").warn("first-hidden"); EXPECT_EQ(c.out.str(), ""); }
  Captured c("qlm_data=warn");
  log("qlm_data").warn("second");
  EXPECT_NE(c.out.str().find("qlm_data: second"), std::string::npos);
}

TEST(Log, EscapesControlCharactersAndInvalidBytes) {
  EXPECT_EQ(escape_for_log("a\nb\tc\x01\\"), "a\\nb\\tc\\x01\\\\");
  // The byte 0xFF cannot occur in UTF-8, so it becomes the three bytes of U+FFFD.
  EXPECT_EQ(escape_for_log("ok \xFF"), "ok \xEF\xBF\xBD");
}
