// Conversions between narrow (UTF-8) and UTF-16 strings.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Export.h"

namespace foundation::core::text {

// Invalid input (a stray or truncated sequence, an unpaired surrogate) becomes U+FFFD.
VX_FOUNDATION_API std::u16string toUtf16(std::string_view utf8);
VX_FOUNDATION_API std::string toUtf8(std::u16string_view utf16);

}  // namespace foundation::core::text
