// The element class SegmentEndView (abstract): its handle and its implementation, which derives from
// Connectible's implementation.
#pragma once

#include "elements/Connectible.h"

namespace dravik::lang::view {

class SegmentEndViewImpl;

class SegmentEndView : public ElementHandle<SegmentEndViewImpl> {
 public:
  using Impl = SegmentEndViewImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_SegmentEndView.
  static vx::zero::meta::Class const& metaClass();
};

class SegmentEndViewImpl : public ConnectibleImpl {
 public:
  SegmentEndViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

}  // namespace dravik::lang::view
