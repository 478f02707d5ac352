/*
 * Checks the key list in both directions, from index to name and back, and what happens for
 * indices and names outside it. Literal numbers fix the positions, so inserting or reordering keys
 * fails here.
 */
#include "keys/key_index.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace qlm::app;

TEST(KeyIndex, CodesAndNamesFollowTheKeyList) {
  struct Case {
    KeyIndex code;
    std::string_view name;
  };
  // Most rows give the index as a plain number, since an enumerator would move along with the list
  // and hide a shift.
  const Case cases[] = {
      {0, "Backquote"},     {key::Digit0, "Digit0"},
      {19, "KeyA"},         {44, "KeyZ"},
      {52, "Backspace"},    {57, "Enter"},
      {63, "Tab"},          {72, "Delete"},
      {77, "PageDown"},     {78, "PageUp"},
      {79, "ArrowDown"},    {80, "ArrowLeft"},
      {81, "ArrowRight"},   {82, "ArrowUp"},
      {101, "NumpadEnter"}, {114, "Escape"},
      {158, "Katakana"},    {159, "F1"},
      {169, "F11"},         {193, "F35"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_code_name(c.code), c.name) << int{c.code};
    EXPECT_EQ(key_by_code_name(c.name), c.code) << c.name;
  }
  EXPECT_EQ(key::Enter, 57);
  EXPECT_EQ(key::F11, 169);
}

TEST(KeyIndex, NoKeyAndUnknownNames) {
  EXPECT_EQ(key_code_name(KEY_NONE), "");
  EXPECT_EQ(key_code_name(255), "");
  EXPECT_EQ(key_by_code_name("keyw"), std::nullopt);
  EXPECT_EQ(key_by_code_name(""), std::nullopt);
  EXPECT_EQ(key_by_code_name("F36"), std::nullopt);
}

TEST(KeyIndex, EveryNameIsUniqueAndFindsItsOwnCode) {
  for (int code = 0; code < static_cast<int>(KEY_COUNT); ++code) {
    const auto name = key_code_name(static_cast<KeyIndex>(code));
    ASSERT_FALSE(name.empty());
    // The search returns the first match, so a repeated name would yield the lower index and fail
    // for the later key.
    EXPECT_EQ(key_by_code_name(name), code) << std::string(name);
  }
}
