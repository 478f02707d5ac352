#pragma once
// A text that many holders read and none changes: a copy shares the one allocation instead of
// copying the characters, so a list built every frame from thousands of names copies none of them,
// and a copy outlives the object it was taken from.

#include <memory>
#include <string>
#include <string_view>

namespace qlm::world {

class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string_view text)  // NOLINT: stands where a string did
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(text)) {}
  SharedText(const char* text) : SharedText(std::string_view(text)) {}  // NOLINT: as above

  std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  operator std::string_view() const { return view(); }          // NOLINT: read as a string
  operator std::string() const { return std::string(view()); }  // NOLINT: as above
  bool empty() const { return view().empty(); }

  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace qlm::world
