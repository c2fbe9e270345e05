// The element class GraphView: its handle and its implementation, which derives from
// the framework's element base implementation.
#pragma once

#include "elements/ElementBoxing.h"
#include "elements/ElementHandle.h"
#include "collections/ElementQueries.h"

namespace dravik::lang::view {

class GraphViewImpl;

class GraphView : public ElementHandle<GraphViewImpl> {
 public:
  using Impl = GraphViewImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_GraphView.
  static vx::zero::meta::Class const& metaClass();

  // Its query terms: Constrainables and one static getter per constrainable property.
  DRAVIK_VIEW_QUERY_MEMBERS(GraphView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::GraphView)

namespace dravik::lang::view {

class GraphViewImpl : public vx::zero::ModelElement::Impl {
 public:
  GraphViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

DRAVIK_VIEW_DEFINE_CONSTRAINABLES(GraphView)

}  // namespace dravik::lang::view
