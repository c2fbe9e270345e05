// The element class JunctionView: its handle and its implementation, which derives from
// SegmentEndView's implementation.
#pragma once

#include "elements/SegmentEndView.h"
#include "collections/ElementQueries.h"

namespace dravik::lang::view {

class JunctionViewImpl;

class JunctionView : public ElementHandle<JunctionViewImpl> {
 public:
  using Impl = JunctionViewImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_JunctionView.
  static vx::zero::meta::Class const& metaClass();

  // Its query terms: Constrainables and one static getter per constrainable property.
  DRAVIK_VIEW_QUERY_MEMBERS(JunctionView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::JunctionView)

namespace dravik::lang::view {

class JunctionViewImpl : public SegmentEndViewImpl {
 public:
  JunctionViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

DRAVIK_VIEW_DEFINE_CONSTRAINABLES(JunctionView)

}  // namespace dravik::lang::view
