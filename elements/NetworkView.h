// The element class NetworkView: its handle and its implementation, which derives from
// the framework's element base implementation.
#pragma once

#include "elements/ElementBoxing.h"
#include "elements/ElementHandle.h"
#include "collections/ElementQueries.h"

namespace dravik::lang::view {

class NetworkViewImpl;

class NetworkView : public ElementHandle<NetworkViewImpl> {
 public:
  using Impl = NetworkViewImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_NetworkView.
  static vx::zero::meta::Class const& metaClass();

  // Its query terms: Constrainables and one static getter per constrainable property.
  DRAVIK_VIEW_QUERY_MEMBERS(NetworkView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::NetworkView)

namespace dravik::lang::view {

class NetworkViewImpl : public vx::zero::ModelElement::Impl {
 public:
  NetworkViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

DRAVIK_VIEW_DEFINE_CONSTRAINABLES(NetworkView)

}  // namespace dravik::lang::view
