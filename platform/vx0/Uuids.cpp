// UUID parsing and name-based UUIDs.
#include "platform/vx0/Uuids.h"

#include <cctype>
#include <stdexcept>
#include <string>
#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/string_generator.hpp>

namespace vx::zero {

// Turns text into UUIDs in two ways: a strict shape check ahead of Boost's more lenient string
// parser, which also takes braced or undashed forms, and a SHA-1 hash of a name.
boost::uuids::uuid parseCanonicalUuid(std::string_view text) {
  bool ok = text.size() == 36;
  for (std::size_t i = 0; ok && i < text.size(); ++i) {
    bool const dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast keeps bytes above 127 from reaching isxdigit as negative values, which is undefined
    // behaviour.
    ok = dash ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
  }
  if (!ok) throw std::invalid_argument("not a canonical UUID text: \"" + std::string(text) + "\"");
  return boost::uuids::string_generator()(std::string(text));
}

boost::uuids::uuid nameBasedUuid(std::string_view name) {
  boost::uuids::name_generator_sha1 generator(boost::uuids::ns::url());
  return generator(name.data(), name.size());
}

}  // namespace vx::zero
