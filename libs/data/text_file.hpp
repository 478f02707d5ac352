#pragma once
// Asset text files as text: a byte-order mark is dropped and invalid UTF-8 is replaced, with one
// warning that names the file.

#include <string>
#include <string_view>

#include "assets/error.hpp"
#include "assets/source.hpp"
#include "base/result.hpp"

namespace qlm::data {

// `name` is the name the file was asked for under; it is used only in messages. A failed read
// gives its display text as the error.
base::Result<std::string> decode_text_file(std::string_view name,
                                           const base::Result<assets::Bytes, assets::AssetError>& read);

}  // namespace qlm::data
