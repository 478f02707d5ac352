/*
 * Turns a manifest, its detached signature and a public key, the last two as hexadecimal text,
 * into a Release or one error text. The describe_json overloads give the JSON keys for each
 * struct, and read_release parses by them without any signature check. verify_release decodes the
 * key, then the signature, verifies the raw bytes, and parses only after that. The first step to
 * fail decides the error.
 */
#include "release/manifest.hpp"

#include <fmt/format.h>

#include <span>

#include "release/ed25519.hpp"
#include "release/hex.hpp"

namespace qlm::release {

namespace json = base::json;

// The quoted keys are the published format: renaming one makes existing manifests fail, since each
// is required.
constexpr auto describe_json(json::Tag<FileEntry>) {
  return json::record("FileEntry", json::required("path", &FileEntry::path),
                      json::required("sha256", &FileEntry::sha256), json::required("size", &FileEntry::size),
                      json::required("gz_size", &FileEntry::gz_size));
}

constexpr auto describe_json(json::Tag<Entry>) {
  return json::record("Entry", json::required("version", &Entry::version),
                      json::required("date", &Entry::date), json::required("changes", &Entry::changes));
}

constexpr auto describe_json(json::Tag<Release>) {
  return json::record(
      "Release", json::required("version", &Release::version), json::required("commit", &Release::commit),
      json::required("date", &Release::date), json::required("platform", &Release::platform),
      json::required("files", &Release::files), json::required("changelog", &Release::changelog));
}

base::Result<Release, json::JsonError> read_release(std::string_view bytes) {
  return json::read<Release>(bytes);
}

std::string json_error_text(const json::JsonError& error) {
  if (error.line >= 1) return fmt::format("{} at line {} column {}", error.message, error.line, error.column);
  return error.message;
}

std::string release_mismatch_error() { return "the release's signature doesn't match"; }

base::Result<Release> verify_release(std::string_view manifest, std::string_view signature_text,
                                     std::string_view public_key_hex) {
  const std::optional<std::vector<uint8_t>> key_bytes = hex_decode(public_key_hex);
  // Blank text decodes to zero bytes, so the size test is what refuses it. It also guarantees the
  // 32 bytes that the fixed-size span below reads.
  if (!key_bytes || key_bytes->size() != 32) return base::Error{"bad public key"};
  base::Result<Ed25519PublicKey> key =
      Ed25519PublicKey::decode(std::span<const uint8_t, 32>(key_bytes->data(), 32));
  // Thirty-two bytes can still fail to be a key, for instance when they encode no point of the
  // curve.
  if (!key) return base::Error{fmt::format("signature error: {}", key.error().text)};

  const std::optional<std::vector<uint8_t>> signature = hex_decode(signature_text);
  if (!signature || signature->size() != 64) return base::Error{"bad signature"};
  // The signature covers the bytes as received; parsing and rewriting the JSON first would change
  // them and break the match.
  if (!key->verify(std::span<const uint8_t, 64>(signature->data(), 64), manifest)) {
    return base::Error{release_mismatch_error()};
  }

  base::Result<Release, json::JsonError> release = read_release(manifest);
  if (!release) return base::Error{json_error_text(release.error())};
  return std::move(release).value();
}

}  // namespace qlm::release
