// Element classes of the syntax model: Block, Graph, Network and Port, each a counted handle on an
// element implementation whose metaclass is the class of the same name in the syntax metamodel.
//
// The handles are Value payloads through the framework's generic payload functions: copies add a
// reference, equality is identity of the element, the hash is VX0Hasher of the element's UUID.
#pragma once

#include <boost/uuid/uuid.hpp>

#include "platform/syntax/Export.h"
#include "platform/vx0/Meta.h"

namespace dravik::lang::syntax {

// X(Name) for each element class of the syntax model.
#define DRAVIK_LANG_SYNTAX_CLASSES(X) X(Block) X(Graph) X(Network) X(Port)

#define DRAVIK_LANG_SYNTAX_DECLARE(Name)                                                                    \
  class VX_SYNTAX_API Name##Impl : public vx::zero::ModelElementImpl {                                      \
   public:                                                                                                  \
    Name##Impl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);                               \
    vx::zero::meta::Class const& getMetaClass() const override;                                             \
  };                                                                                                        \
  class VX_SYNTAX_API Name : public vx::zero::CountedHandle<Name##Impl> {                                   \
   public:                                                                                                  \
    using Impl = Name##Impl;                                                                                \
    using vx::zero::CountedHandle<Name##Impl>::CountedHandle;                                               \
    Name(vx::zero::CountedHandle<Name##Impl> const& h) noexcept : vx::zero::CountedHandle<Name##Impl>(h) {} \
    /* The metaclass "dravik.lang.syntax." #Name (builds the syntax metamodel on first use). */             \
    static vx::zero::meta::Class const& metaClass();                                                        \
    /* A new element in `model`; the nil UUID gives a fresh random one. */                                  \
    static Name create(vx::zero::Model const& model, boost::uuids::uuid const& uuid);                       \
  };

DRAVIK_LANG_SYNTAX_CLASSES(DRAVIK_LANG_SYNTAX_DECLARE)
#undef DRAVIK_LANG_SYNTAX_DECLARE

}  // namespace dravik::lang::syntax
