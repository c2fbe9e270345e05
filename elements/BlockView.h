// The element class BlockView: its handle and its implementation, which derives from
// the framework's element base implementation.
#pragma once

#include "elements/ElementHandle.h"

namespace dravik::lang::view {

class BlockViewImpl;

class BlockView : public ElementHandle<BlockViewImpl> {
 public:
  using Impl = BlockViewImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_BlockView.
  static vx::zero::meta::Class const& metaClass();
};

class BlockViewImpl : public vx::zero::ModelElement::Impl {
 public:
  BlockViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

}  // namespace dravik::lang::view
