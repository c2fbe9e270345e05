// The definitions every element class shares, expanded once per class in its source: the static
// metaClass() of the handle (the package singleton's class member; the first call builds the
// singleton), the implementation's constructor and its getMetaClass().
#pragma once

#include "elements/ElementHandle.h"
#include "metamodel/MetaPackageDravik_lang_view.h"

#define DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(Name, BaseImpl, metaClassMember)                                    \
  vx::zero::meta::Class const& Name::metaClass() { return MetaPackageDravik_lang_view::getInstance()->metaClassMember; } \
  Name##Impl::Name##Impl(vx::zero::Model const& model, boost::uuids::uuid const& uuid) : BaseImpl(model, uuid) {} \
  vx::zero::meta::Class const& Name##Impl::getMetaClass() const { return Name::metaClass(); }
