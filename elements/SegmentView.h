// The element class SegmentView: its handle and its implementation, which derives from
// the framework's element base implementation.
#pragma once

#include "elements/ElementBoxing.h"
#include "elements/ElementHandle.h"
#include "collections/ElementQueries.h"

namespace dravik::lang::view {

class SegmentViewImpl;

class SegmentView : public ElementHandle<SegmentViewImpl> {
 public:
  using Impl = SegmentViewImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_SegmentView.
  static vx::zero::meta::Class const& metaClass();

  // Its query terms: Constrainables and one static getter per constrainable property.
  DRAVIK_VIEW_QUERY_MEMBERS(SegmentView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::SegmentView)

namespace dravik::lang::view {

class SegmentViewImpl : public vx::zero::ModelElement::Impl {
 public:
  SegmentViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

DRAVIK_VIEW_DEFINE_CONSTRAINABLES(SegmentView)

}  // namespace dravik::lang::view
