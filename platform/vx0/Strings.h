// Conversions between narrow (UTF-8) and UTF-16 strings, as the framework names them.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Utf.h"

namespace vx::zero {

inline std::u16string toUtf16(std::string_view utf8) { return foundation::core::text::toUtf16(utf8); }
inline std::string toUtf8(std::u16string_view utf16) { return foundation::core::text::toUtf8(utf16); }

}  // namespace vx::zero
