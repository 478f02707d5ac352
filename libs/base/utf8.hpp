#pragma once
// UTF-8 checks and lossy decoding: invalid sequences become U+FFFD, one per maximal invalid
// subpart, the way the wire strings and asset text files are read.

#include <cstdint>
#include <string>
#include <string_view>

namespace qlm::base {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, with every invalid sequence replaced by U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a code point (invalid code points become U+FFFD).
void append_utf8(std::string& out, char32_t code_point);

// Decodes the code point at `offset` of valid UTF-8 text and advances `offset` past it.
char32_t next_code_point(std::string_view text, size_t& offset);

// Number of code points in valid UTF-8 text.
size_t code_point_count(std::string_view text);

// Byte offset of the code point with index `index` (the text's size when past the end).
size_t byte_offset_of(std::string_view text, size_t index);

// The text when it has at most `limit` code points; otherwise its first `limit` and "…".
std::string cut_with_ellipsis(std::string_view text, size_t limit);

}  // namespace qlm::base
