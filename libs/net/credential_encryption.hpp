#pragma once
// The account identifier and password of a game server's greeting travel encrypted: each is
// encrypted on its own with the server's RSA public key (RSAES-PKCS1-v1_5, random padding from
// the operating system's generator) and sent as Base64 text.

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace qlm::net {

// The encrypted text: empty for an empty input (nothing is encrypted); an error when the key
// (PEM SubjectPublicKeyInfo) does not read as an RSA key or when the text's UTF-8 bytes do not
// fit one RSA block (117 bytes for a 1024-bit key). Error texts never quote the input.
base::Result<std::string> encrypt_login_field(std::string_view plain, std::string_view public_key_pem);

// The same with the key built into this program; an error when the build has none.
base::Result<std::string> encrypt_login_field(std::string_view plain);

// The game server's public key as built in (PEM), or empty when the build names none.
std::string_view built_in_game_public_key();

}  // namespace qlm::net
