// The element class PortView: its handle and its implementation, which derives from
// Connectible's implementation.
#pragma once

#include "elements/Connectible.h"
#include "collections/ElementQueries.h"

namespace dravik::lang::view {

class PortViewImpl;

class PortView : public ElementHandle<PortViewImpl> {
 public:
  using Impl = PortViewImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_PortView.
  static vx::zero::meta::Class const& metaClass();

  // Its query terms: Constrainables and one static getter per constrainable property.
  DRAVIK_VIEW_QUERY_MEMBERS(PortView)
};

class PortViewImpl : public ConnectibleImpl {
 public:
  PortViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

DRAVIK_VIEW_DEFINE_CONSTRAINABLES(PortView)

}  // namespace dravik::lang::view
