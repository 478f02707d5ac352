/*
 * Builds random packets and checks that arbitrary byte streams are handled consistently. A packet
 * kind passes its fields to RandomFiller through the same calls that serve reading and writing, so
 * the values follow the wire layout. The stream check splits the bytes twice, at once and in
 * chunks, compares the frames, and then decodes and re-encodes them as both server and client
 * packets. Randomness comes from the caller's generator, so an added or reordered draw changes
 * everything generated after it.
 */
#include "proto/testing/random_packets.hpp"

#include <fmt/format.h>
#include <bit>
#include <cmath>
#include <concepts>

#include "proto/frame.hpp"

namespace qlm::proto::testing {
namespace {

// Walks a kind's field list like the reader and the writer do, filling every field at random.
class RandomFiller {
 public:
  // Keeps a reference, so the generator must outlive the filler and advances for the caller too.
  explicit RandomFiller(std::mt19937_64& rng) : rng_(rng) {}

  // The comma fold runs left to right, so fields are drawn in the order they are listed.
  template <class... T>
  void operator()(T&... values) {
    (fill(values), ...);
  }

  void short_bytes(Bytes& v) { v = random_bytes(below(12)); }
  void bytes_u32(Bytes& v) { v = random_bytes(below(12)); }
  void long_text(std::string& v) { fill(v); }
  void rest(Bytes& v) { v = random_bytes(below(24)); }

  template <class List>
  void short_list(List& v) {
    fill_entries(v, below(5));
  }

  template <class T>
  void tail(std::optional<T>& v) {
    // Clearing first makes an absent tail possible even if the field already held a value.
    v.reset();
    if (below(2)) fill(v.emplace());
  }

  // The caller's flag picks the alternative by index, so the value has the form the flag announces
  // and would be read back the same way.
  template <class A, class B>
  void either(bool second, std::variant<A, B>& v) {
    if (second)
      fill(v.template emplace<1>());
    else
      fill(v.template emplace<0>());
  }

  void image(int32_t& width, int32_t& height, Bytes& pixels) {
    // Sides range from -2 to 5, so zero and negative ones occur. The pixel count must follow the
    // decoder's rule that these count as 0: 5 by 3 gives 60 bytes, -2 by 5 gives none.
    width = static_cast<int32_t>(below(8)) - 2;
    height = static_cast<int32_t>(below(8)) - 2;
    pixels = random_bytes(static_cast<size_t>(std::max(width, 0) * std::max(height, 0) * 4));
  }

 private:
  // The distribution includes both ends, so the result is 0 to n - 1. n must be at least 1,
  // because n - 1 wraps around for 0.
  uint64_t below(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(rng_); }

  template <class Int>
  Int random_int() {
    // Mostly small values, sometimes the edges of the range.
    switch (below(4)) {
      case 0:
        return std::numeric_limits<Int>::min();
      case 1:
        return std::numeric_limits<Int>::max();
      default:
        // Taken for two of the four draws; keeps the low bits of a raw draw, so any value of the
        // type can come up.
        return static_cast<Int>(rng_());
    }
  }

  Bytes random_bytes(size_t n) {
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng_());
    return out;
  }

  void fill(uint8_t& v) { v = static_cast<uint8_t>(rng_()); }
  void fill(bool& v) { v = below(2) != 0; }
  void fill(uint16_t& v) { v = random_int<uint16_t>(); }
  void fill(int16_t& v) { v = random_int<int16_t>(); }
  void fill(int32_t& v) { v = random_int<int32_t>(); }
  void fill(uint32_t& v) { v = random_int<uint32_t>(); }
  void fill(float& v) {
    v = std::bit_cast<float>(static_cast<uint32_t>(rng_()));
    // NaN is unequal even to itself, so a packet holding one would never compare equal after a
    // round trip.
    if (std::isnan(v)) v = -1.5f;
  }
  void fill(std::string& v) {
    // Each piece is complete UTF-8, so any sequence of them is valid and decoding has nothing to
    // replace.
    static constexpr const char* pieces[] = {
        "a", "Zed", " ", "0", "é", "…", "·", "×", "\xF0\x9F\x90\x89", "*Guild*"};
    v.clear();
    // One text in five may have up to 199 pieces, the others up to 7. With pieces of at most 7
    // bytes, that is 1,393 bytes at the longest, far below the cut at 65,535.
    const size_t n = below(5) == 0 ? below(200) : below(8);
    for (size_t i = 0; i < n; ++i) v += pieces[below(std::size(pieces))];
  }
  void fill(Bytes& v) { v = random_bytes(below(12)); }
  // Elements of vector<bool> are proxies that cannot bind to bool&, so the general list overload
  // would not work here.
  void fill(std::vector<bool>& v) {
    v.assign(below(10), false);
    for (size_t i = 0; i < v.size(); ++i) v[i] = below(2) != 0;
  }

  template <class T>
  requires requires(T& t, RandomFiller& io) { t.fields(io); }
  // Nested records come back into operator() through their own field list, so any depth is filled.
  void fill(T& v) { v.fields(*this); }

  template <class List>
  requires requires(List& list) { list.emplace_back(); }
  void fill(List& v) { fill_entries(v, below(7)); }

  template <class List>
  void fill_entries(List& v, size_t n) {
    v.clear();
    // Each entry is filled before the next is added, as growth may invalidate the reference from
    // emplace_back.
    for (size_t i = 0; i < n; ++i) fill(v.emplace_back());
  }

  std::mt19937_64& rng_;
};

template <class Packet, size_t... I>
Packet random_packet(std::mt19937_64& rng, size_t kind_index, std::index_sequence<I...>) {
  Packet packet;
  RandomFiller filler(rng);
  ((I == kind_index ? (void)filler(packet.template emplace<I>()) : (void)0), ...);
  return packet;
}

// An id without a server kind, for Unknown.
uint8_t unknown_server_id(std::mt19937_64& rng) {
  for (;;) {
    const auto id = static_cast<uint8_t>(rng());
    // An empty payload is enough: a known id either fails or yields its own kind, and both are
    // drawn again.
    auto decoded = decode_server_packet(id, {});
    if (decoded.ok() && std::holds_alternative<server::Unknown>(*decoded)) return id;
  }
}

std::string hex_prefix(ByteView bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < 48; ++i) out += fmt::format("{:02x}", bytes[i]);
  return out;
}

// Takes frames until the buffer yields something other than a frame. The returned payloads are
// views into owned, which must outlive them.
std::vector<Frame> split_all(ReceiveBuffer& buffer, std::vector<Bytes>& owned) {
  std::vector<Frame> frames;
  for (;;) {
    auto next = split_frame(buffer);
    const auto* frame = std::get_if<Frame>(&next);
    if (frame == nullptr) break;
    // Views die with the next change of the buffer: keep copies.
    owned.emplace_back(frame->payload.begin(), frame->payload.end());
    frames.push_back({frame->id, owned.back()});
  }
  return frames;
}

// Re-encoding a decoded packet and decoding it again must give the same bytes. Texts are cut
// at 65,535 bytes when written, so frames that could hold a longer text are exempt.
template <class Packet, class Decode, class Encode>
std::optional<std::string> check_reencoding(const Frame& frame, Decode decode, Encode encode) {
  auto first = decode(frame.id, frame.payload);
  // Arbitrary input may well be undecodable; that is no fault.
  if (!first) return std::nullopt;
  const Bytes once = encode(*first);
  // The size is tested first so that once[4] exists.
  if (once.size() < frame_header_size || once[4] != frame.id) {
    return fmt::format("packet {} re-encoded under another id", frame.id);
  }
  const ByteView payload = ByteView(once).subspan(frame_header_size);
  auto second = decode(frame.id, payload);
  if (!second)
    return fmt::format("packet {} does not decode after re-encoding: {}", frame.id, hex_prefix(payload));
  // Compares the two encodings, not the input, which may legally differ: surplus bytes are
  // dropped, and a boolean sent as 02 is still just true.
  if (once.size() <= 0xFFFF && encode(*second) != once) {
    return fmt::format("packet {} re-encodes differently: {}", frame.id, hex_prefix(payload));
  }
  return std::nullopt;
}

}  // namespace

ServerPacket random_server_packet(std::mt19937_64& rng, size_t kind_index) {
  auto packet = random_packet<ServerPacket>(rng, kind_index, std::make_index_sequence<server_kind_count>{});
  // The filler may have drawn a known id, which would decode as that kind instead of Unknown.
  if (auto* unknown = std::get_if<server::Unknown>(&packet)) unknown->id = unknown_server_id(rng);
  return packet;
}

ClientPacket random_client_packet(std::mt19937_64& rng, size_t kind_index) {
  return random_packet<ClientPacket>(rng, kind_index, std::make_index_sequence<client_kind_count>{});
}

std::optional<std::string> check_stream(ByteView stream, std::mt19937_64& rng) {
  std::vector<Bytes> owned;
  ReceiveBuffer whole;
  whole.append(stream);
  const std::vector<Frame> expected = split_all(whole, owned);

  // The same stream in random chunks gives the same frames.
  ReceiveBuffer chunked;
  std::vector<Frame> got;
  for (size_t at = 0; at < stream.size();) {
    // At least 1 byte per chunk keeps the loop moving; at most 64 lets frames straddle chunks.
    const size_t n = std::min<size_t>(stream.size() - at, 1 + rng() % 64);
    chunked.append(stream.subspan(at, n));
    at += n;
    for (const Frame& f : split_all(chunked, owned)) got.push_back(f);
    if (chunked.read_position() > chunked.filled()) return "read position past the filled length";
  }
  // Equal counts must be settled first, since the loop below indexes both lists.
  if (got.size() != expected.size()) {
    return fmt::format("{} frames in chunks, {} at once", got.size(), expected.size());
  }
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].id != expected[i].id || !std::ranges::equal(got[i].payload, expected[i].payload)) {
      return fmt::format("frame {} differs when the stream comes in chunks", i);
    }
  }

  for (const Frame& frame : expected) {
    if (auto fault = check_reencoding<ServerPacket>(frame, decode_server_packet, encode_server_packet))
      return fault;
    // check_reencoding looks only at whether decoding succeeded, so a client error can be reduced
    // to an empty WireError.
    const auto decode_client = [](uint8_t id, ByteView payload) -> WireResult<ClientPacket> {
      auto packet = decode_client_packet(id, payload);
      if (!packet) return WireError{};
      return std::move(*packet);
    };
    if (auto fault = check_reencoding<ClientPacket>(frame, decode_client, encode_client_packet)) return fault;
  }
  return std::nullopt;
}

}  // namespace qlm::proto::testing
