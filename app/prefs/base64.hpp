#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) for the protected passwords.

#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

std::string base64_encode(std::string_view bytes);

// The decoded bytes, or none unless the text is padded Base64 in the standard alphabet.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace qlm::app
