// UTF-8 <-> UTF-16 conversion shared by every component, done by utfcpp. Malformed input (a stray
// or truncated sequence, an overlong form, an encoded surrogate, an unpaired UTF-16 surrogate) is
// replaced by U+FFFD; it is never decoded to a character that it does not encode.
#include "platform/foundation/Utf.h"

#include <iterator>

#include <utf8.h>

namespace foundation::core::text {

namespace {
constexpr char16_t replacement = u'\uFFFD';

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  if (utf8::is_valid(utf8.begin(), utf8.end())) {
    utf8::utf8to16(utf8.begin(), utf8.end(), std::back_inserter(out));
    return out;
  }
  std::string repaired;
  repaired.reserve(utf8.size() + 8);
  utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(repaired), replacement);
  utf8::utf8to16(repaired.begin(), repaired.end(), std::back_inserter(out));
  return out;
}

std::string toUtf8(std::u16string_view utf16) {
  // utfcpp refuses unpaired surrogates; a copy with U+FFFD in their place is converted instead.
  std::u16string repaired;
  bool anyUnpaired = false;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char16_t const c = utf16[i];
    if (isHighSurrogate(c) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
      repaired.push_back(c);
      repaired.push_back(utf16[++i]);
      continue;
    }
    bool const unpaired = isHighSurrogate(c) || isLowSurrogate(c);
    anyUnpaired = anyUnpaired || unpaired;
    repaired.push_back(unpaired ? replacement : c);
  }
  std::u16string_view const source = anyUnpaired ? std::u16string_view(repaired) : utf16;
  std::string out;
  out.reserve(source.size());
  utf8::utf16to8(source.begin(), source.end(), std::back_inserter(out));
  return out;
}

}  // namespace foundation::core::text
