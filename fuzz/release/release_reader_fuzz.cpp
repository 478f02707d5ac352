// Fuzzes the readers of release data: the manifest reader, the signature and key decoding of
// the release check, the changelog parser, version ordering and release file names.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "release/changelog.hpp"
#include "release/hex.hpp"
#include "release/manifest.hpp"
#include "release/release_path.hpp"
#include "release/version.hpp"

namespace {
// A valid curve point (the base point's encoding), so that the check reaches the signature.
constexpr std::string_view kKey = "5866666666666666666666666666666666666666666666666666666666666666";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)qlm::release::read_release(input);
  (void)qlm::release::verify_release(input, input.substr(0, 130), kKey);
  (void)qlm::release::verify_release(input, input, input.substr(0, 64));
  (void)qlm::release::parse_changelog_markdown(input);
  (void)qlm::release::hex_decode(input);
  (void)qlm::release::compare_versions(input.substr(0, size / 2), input.substr(size / 2));
  (void)qlm::release::check_release_path(input);
  return 0;
}
