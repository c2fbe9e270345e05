// Class descriptions of the four value types: each host object of a value class owns one value of
// the type. One template, ValueWrapper<T>, instantiated per type; the names come from
// ValueWrappers.def.
#pragma once

#include "metamodel/values/ValueTypes.h"
#include "scripting/internal/ClassInfos.h"

namespace vx::zero::qi {

template <class T>
class ValueWrapper : public zelt::factory::NonHandleClassInfo<T, T> {
 public:
  bool isAbstract() const override { return false; }
  // The constructor, named as the class; further members follow it.
  void defineClassMembers(zelt::ClassBuilder& builder) override;

  // The constructor's call: the host has made the output object; it gets a value with every
  // field 0 (the inputs are not read).
  static void invokeValueConstruct(void* client, int& nlhs, qzArray_tag** plhs, int nrhs, qzArray_tag* const* prhs);

  // Adds a new description of the class to the package being initialised.
  static void registerWrapperClass(zelt::COSPackage* package);
};

}  // namespace vx::zero::qi

// The wrapper classes by their own names.
#define DRAVIK_VIEW_VALUE_WRAPPER(Namespace, Type, Description)                        \
  namespace Namespace::qi {                                                            \
  class Type##Wrapper final : public ::vx::zero::qi::ValueWrapper<Namespace::Type> {}; \
  }
#include "scripting/internal/ValueWrappers.def"
