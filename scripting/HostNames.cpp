// Interned names and host names of classes.
#include "scripting/internal/HostNames.h"

namespace qi {

zelt::InternedName makeInternedName(char const* text) {
  if (text == nullptr || *text == '\0') return zelt::InternedName();
  return zelt::internal::makeInterned(std::string(text));
}

zelt::InternedName makeInternedName(std::string const& text) {
  if (text.empty()) return zelt::InternedName();
  return zelt::internal::makeInterned(text);
}

// A null class gives an empty string instead of being dereferenced, and makeInternedName turns
// that into a default-constructed name, so the two calls can be chained without a test.
std::string hostNameOf(vx::zero::meta::Class const& cls) { return cls ? cls->getQualifiedNameNarrow() : std::string(); }

}  // namespace qi
