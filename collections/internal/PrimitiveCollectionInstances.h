// The primitive collections of the four value types, declared as instances that live in the
// library's PrimitiveCollections.cpp (the library's other sources need not instantiate them again).
#pragma once

#include "collections/PrimitiveCollections.h"

#define DRAVIK_VIEW_PRIMITIVE_TYPE(QualifiedType, Name, RegistryName)                             \
  extern template class vx::zero::PrimitiveCollection<QualifiedType, std::vector<QualifiedType>>; \
  extern template class vx::zero::PrimitiveSequence<QualifiedType>;                               \
  extern template class vx::zero::PrimitiveCollection<QualifiedType, std::set<QualifiedType>>;    \
  extern template class vx::zero::PrimitiveSetBase<QualifiedType, std::set<QualifiedType>>;       \
  extern template class vx::zero::PrimitiveSet<QualifiedType>;
#include "collections/PrimitiveValueTypes.def"
