// The loopback account service as a program, for the local run:
//   zarnhollow-account-service [--world-port N] [--lifetime SECONDS] [--sounds FOLDER]
// prints its base address on standard output and serves until its lifetime is over. The sounds
// come from the checkout's tools/sounds unless --sounds names another folder.
#include "account_service/account_service.hpp"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <thread>

namespace {

template <class T>
bool read_number(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
  qlm::account_service::AccountServiceOptions options;
  uint32_t lifetime_s = 3600;
  options.sound_folder = QLM_SOUNDS_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--world-port" && has_value && read_number(argv[i + 1], options.world_port)) {
      ++i;
    } else if (arg == "--lifetime" && has_value && read_number(argv[i + 1], lifetime_s)) {
      ++i;
    } else if (arg == "--sounds" && has_value) {
      options.sound_folder = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--world-port N] [--lifetime SECONDS] [--sounds FOLDER]\n", argv[0]);
      return 2;
    }
  }
  options.lifetime = std::chrono::seconds(lifetime_s);
  auto service = qlm::account_service::AccountService::start(options);
  if (!service) {
    std::fprintf(stderr, "account service: %s\n", service.error().text.c_str());
    return 1;
  }
  std::printf("%s\n", (*service)->base_url().c_str());
  std::fflush(stdout);
  std::this_thread::sleep_for(options.lifetime);
  return 0;
}
