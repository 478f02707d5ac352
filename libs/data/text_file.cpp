/*
 * Turns the result of reading an asset into text, passing a failed read on as an error.
 */
#include "data/text_file.hpp"

#include "base/log.hpp"
#include "base/utf8.hpp"

namespace qlm::data {

base::Result<std::string> decode_text_file(std::string_view name,
                                           const base::Result<assets::Bytes, assets::AssetError>& read) {
  if (!read) return base::Error{read.error().fmt()};
  std::string_view bytes(reinterpret_cast<const char*>(read->data()), read->size());
  // Removed before the check, because the mark is itself valid UTF-8 and would stay in the text.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (base::is_valid_utf8(bytes)) return std::string(bytes);
  base::log("qlm_data").warn("{}: not valid UTF-8; bad bytes replaced", name);
  return base::decode_utf8_lossy(bytes);
}

}  // namespace qlm::data
