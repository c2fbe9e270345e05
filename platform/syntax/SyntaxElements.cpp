// Element classes of the syntax model.
#include "platform/syntax/SyntaxElements.h"

#include "platform/syntax/MetaPackageDravik_lang_syntax.h"

namespace dravik::lang::syntax {

// Generates the members of each element class and its Impl from one macro. The metaclass is read
// from the package singleton, so the first call of metaClass or getMetaClass may build the whole
// metamodel. In create, the new element is owned by a handle before notifyCreated runs, so an
// exception thrown there still releases that reference.
#define DRAVIK_LANG_SYNTAX_DEFINE(Name)                                                       \
  Name##Impl::Name##Impl(vx::zero::Model const& model, boost::uuids::uuid const& uuid)        \
      : vx::zero::ModelElementImpl(model, uuid) {}                                            \
  vx::zero::meta::Class const& Name##Impl::getMetaClass() const { return Name::metaClass(); } \
  vx::zero::meta::Class const& Name::metaClass() {                                            \
    return MetaPackageDravik_lang_syntax::getInstance()->class_##Name;                        \
  }                                                                                           \
  Name Name::create(vx::zero::Model const& model, boost::uuids::uuid const& uuid) {           \
    Name handle(new Name##Impl(model, uuid.is_nil() ? vx::zero::newRandomUuid() : uuid));     \
    handle->notifyCreated();                                                                  \
    return handle;                                                                            \
  }

// Driven by the same list as the declarations and the metamodel build; a new name there also needs
// a class_ field in the package singleton.
DRAVIK_LANG_SYNTAX_CLASSES(DRAVIK_LANG_SYNTAX_DEFINE)
#undef DRAVIK_LANG_SYNTAX_DEFINE

}  // namespace dravik::lang::syntax
