// AbstractMetaPackage: base of the generated package singletons. No data, no virtual functions:
// it offers the create and registration calls that a package build makes on the registry.
#pragma once

#include <string>

#include "platform/vx0/Export.h"
#include "platform/vx0/Meta.h"

namespace vx::zero::meta {

class VX_ZERO_API AbstractMetaPackage {
 public:
  // Each create call makes a new meta object in the registry's model, which must be thawed.
  // The package UUID is derived from the URI (name-based), so it is stable across processes.
  Package createPackage(std::u16string name, std::u16string uri);
  // `uuidText` is the canonical 36-character form; raises std::invalid_argument otherwise.
  Class createClass(std::u16string name, std::string qualifiedName, bool isAbstract, std::string uuidText);
  DataType createDataType(std::u16string name, std::string qualifiedName, std::string uuidText);
  Property createProperty(std::u16string name, ValueFlags valueFlags, bool isComposite, std::string uuidText);
  void setPropertyIndex(Property const& property, int index);
  void registerRootPackage(Package const& package);
  void unregisterRootPackage(std::u16string uri);
};

}  // namespace vx::zero::meta
