// The element class TerminatorView: its handle and its implementation, which derives from
// SegmentEndView's implementation.
#pragma once

#include "elements/SegmentEndView.h"
#include "collections/ElementQueries.h"

namespace dravik::lang::view {

class TerminatorViewImpl;

class TerminatorView : public ElementHandle<TerminatorViewImpl> {
 public:
  using Impl = TerminatorViewImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_TerminatorView.
  static vx::zero::meta::Class const& metaClass();

  // Its query terms: Constrainables and one static getter per constrainable property.
  DRAVIK_VIEW_QUERY_MEMBERS(TerminatorView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::TerminatorView)

namespace dravik::lang::view {

class TerminatorViewImpl : public SegmentEndViewImpl {
 public:
  TerminatorViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

DRAVIK_VIEW_DEFINE_CONSTRAINABLES(TerminatorView)

}  // namespace dravik::lang::view
