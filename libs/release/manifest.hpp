#pragma once
// The release manifest ("latest.json"): the newest release's version, every file of an installed
// client with its digest and sizes, and the changelog. It is believed only after its detached
// Ed25519 signature over the exact bytes has been verified with the release key.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "release/changelog.hpp"

namespace qlm::release {

struct FileEntry {
  std::string path;      // relative to the install folder, "/" between segments
  std::string sha256;    // 64 lowercase hexadecimal digits of the uncompressed content
  uint64_t size = 0;     // the content's length
  uint64_t gz_size = 0;  // the compressed copy's length

  bool operator==(const FileEntry&) const = default;
};

struct Release {
  std::string version;
  std::string commit;    // carried, not interpreted
  std::string date;      // carried, not interpreted
  std::string platform;  // the updater refuses a release for another platform
  std::vector<FileEntry> files;
  std::vector<Entry> changelog;

  // A deep copy, to hand the release across the updater's lock.
  Release clone() const { return *this; }
  bool operator==(const Release&) const = default;
};

// Reads the manifest's JSON (every key required, unknown keys skipped, nothing after the value).
base::Result<Release, base::json::JsonError> read_release(std::string_view bytes);

// "{message} at line {line} column {column}", or the message alone when it has no position.
std::string json_error_text(const base::json::JsonError& error);

// "the release's signature doesn't match"
std::string release_mismatch_error();

// Checks the signature text (128 hexadecimal digits, white space around them ignored) over the
// manifest's bytes with the public key (64 hexadecimal digits), then reads the manifest. Errors:
// "bad public key", "signature error: {reason}", "bad signature", release_mismatch_error(), or
// the reader's json_error_text.
base::Result<Release> verify_release(std::string_view manifest, std::string_view signature_text,
                                     std::string_view public_key_hex);

}  // namespace qlm::release
