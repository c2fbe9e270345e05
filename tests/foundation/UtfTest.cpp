// UTF-8 <-> UTF-16 conversion: well-formed text round-trips; malformed input becomes U+FFFD and is
// never read as a character it does not encode (overlong forms, encoded surrogates, truncation).
#include "platform/foundation/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using foundation::core::text::toUtf16;
using foundation::core::text::toUtf8;

// Feeds literal byte strings and UTF-16 units to toUtf16 and toUtf8 and compares the exact
// results. Valid text goes both ways, then broken UTF-8 and unpaired surrogates go one way each.
TEST(Utf, WellFormedTextRoundTrips) {
  std::string const text = "a/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a / e-acute euro emoji
  std::u16string const wide = toUtf16(text);
  // The emoji takes two units: 0x1F600 - 0x10000 = 0xF600, whose upper bits give 0xD800 + 0x3D and
  // lower ten bits 0xDC00 + 0x200.
  EXPECT_EQ(wide, (std::u16string{u'a', u'/', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(toUtf8(wide), text);
  // The explicit length keeps the embedded NUL; without it the string would end after the a.
  EXPECT_EQ(toUtf16(std::string("a\0b", 3)), (std::u16string{u'a', 0, u'b'}));
}

TEST(Utf, MalformedUtf8IsReplacedNeverMisread) {
  struct Case {
    char const* name;
    std::string bytes;
    char16_t mustNotAppear;
  };
  Case const cases[] = {
      {"overlong NUL", "x\xC0\x80y", u'\0'},
      {"overlong slash", "x\xE0\x80\xAFy", u'/'},
      {"overlong four-byte slash", "x\xF0\x80\x80\xAFy", u'/'},
      {"encoded surrogate", "x\xED\xA0\x80y", 0xD800},
      {"truncated sequence", "x\xE2\x82y", 0x20AC},
      {"stray continuation", "x\x80y", 0x80},
      {"beyond U+10FFFF", "x\xF4\x90\x80\x80y", 0xDBC0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string const wide = toUtf16(c.bytes);
    // One unit each for x, y and a replacement at least; front() and back() also need a non-empty
    // string.
    ASSERT_GE(wide.size(), 3u);
    EXPECT_EQ(wide.front(), u'x');
    EXPECT_EQ(wide.back(), u'y');
    EXPECT_NE(wide.find(u'\uFFFD'), std::u16string::npos);
    EXPECT_EQ(wide.find(c.mustNotAppear), std::u16string::npos);
  }
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementCharacters) {
  // The literal is split because b is a hex digit and would otherwise extend the \xBD escape.
  EXPECT_EQ(toUtf8(std::u16string{u'a', 0xD800, u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  // The lone low surrogate is replaced by itself, and the valid pair after it still decodes.
  EXPECT_EQ(toUtf8(std::u16string{0xDC00, 0xD83D, 0xDE00}), "\xEF\xBF\xBD\xF0\x9F\x98\x80");
  EXPECT_EQ(toUtf8(std::u16string{0xD83D}), "\xEF\xBF\xBD");
}

}  // namespace
