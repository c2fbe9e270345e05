// Names the bridge hands to the scripting host: interned names of texts, the host name of a
// framework class (its narrow dotted qualified name, read at run time), and the host class names
// of the four value types.
#pragma once

#include <string>

#include "metamodel/Export.h"
#include "metamodel/values/ValueTypes.h"
#include "platform/vx0/vx0.h"
#include "platform/zelt/Zelt.h"

namespace qi {

// The host's interned name of a text; an absent or empty text gives the empty name without
// asking the host.
zelt::InternedName makeInternedName(char const* text);
zelt::InternedName makeInternedName(std::string const& text);

// The host name of a class: the narrow dotted qualified name its meta class holds; empty for a
// null class.
DRAVIK_VIEW_API std::string hostNameOf(vx::zero::meta::Class const& cls);

}  // namespace qi

namespace vx::zero::qi {

// The host class name of a value type. The names are constants in static storage: safe to read
// from any thread at any time, exit handlers included, and the same object on every call.
template <class T>
char const* cachedClassName() noexcept;

#define DRAVIK_VIEW_VALUE_WRAPPER(Namespace, Type, Description)    \
  template <>                                                      \
  inline char const* cachedClassName<Namespace::Type>() noexcept { \
    return Description;                                            \
  }
#include "scripting/internal/ValueWrappers.def"

}  // namespace vx::zero::qi
