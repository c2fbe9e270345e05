// UUID helpers of the framework: random UUIDs for new elements, strict parsing of canonical texts
// and name-based UUIDs.
#pragma once

#include <string_view>
#include <boost/uuid/uuid.hpp>

#include "platform/vx0/Export.h"

namespace vx::zero {

// A random version 4 UUID for a new element (the same as ElementImpl::generateNewUuid).
VX_ZERO_API boost::uuids::uuid newRandomUuid();
// Parses the canonical 36-character form (hex digits and four dashes); raises
// std::invalid_argument for anything else.
VX_ZERO_API boost::uuids::uuid parseCanonicalUuid(std::string_view text);
// A stable UUID derived from a name (SHA-1 name-based, URL namespace).
VX_ZERO_API boost::uuids::uuid nameBasedUuid(std::string_view name);

}  // namespace vx::zero
