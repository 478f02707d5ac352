// libFuzzer target for the JSON reader: any bytes, read as the asset manifest and as a record with
// every member kind. A record that reads must write and read back to the same text.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "assets/manifest.hpp"
#include "base/json.hpp"
#include "testdata/json_records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)qlm::assets::parse_manifest(bytes);

  namespace json = qlm::base::json;
  const auto record = json::read<sample::Sample>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (record.ok()) {
    const std::string text = json::write(*record);
    const auto again = json::read<sample::Sample>(text);
    if (!again.ok() || json::write(*again) != text) std::abort();
  } else if (record.error().line == 0 || record.error().message.empty()) {
    std::abort();
  }
  return 0;
}
