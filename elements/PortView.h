// The element class PortView: its handle and its implementation, which derives from
// Connectible's implementation.
#pragma once

#include "elements/Connectible.h"

namespace dravik::lang::view {

class PortViewImpl;

class PortView : public ElementHandle<PortViewImpl> {
 public:
  using Impl = PortViewImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_PortView.
  static vx::zero::meta::Class const& metaClass();
};

class PortViewImpl : public ConnectibleImpl {
 public:
  PortViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

}  // namespace dravik::lang::view
