// The element class Connectible (abstract): its handle and its implementation, which derives from
// the framework's element base implementation.
#pragma once

#include "elements/ElementHandle.h"

namespace dravik::lang::view {

class ConnectibleImpl;

class Connectible : public ElementHandle<ConnectibleImpl> {
 public:
  using Impl = ConnectibleImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_Connectible.
  static vx::zero::meta::Class const& metaClass();
};

class ConnectibleImpl : public vx::zero::ModelElement::Impl {
 public:
  ConnectibleImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

}  // namespace dravik::lang::view
