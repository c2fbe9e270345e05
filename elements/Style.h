// The element class Style: its handle and its implementation, which derives from
// the framework's element base implementation.
#pragma once

#include "elements/ElementHandle.h"

namespace dravik::lang::view::style {

class StyleImpl;

class Style : public view::ElementHandle<StyleImpl> {
 public:
  using Impl = StyleImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_Style.
  static vx::zero::meta::Class const& metaClass();
};

class StyleImpl : public vx::zero::ModelElement::Impl {
 public:
  StyleImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);

  vx::zero::meta::Class const& getMetaClass() const override;
};

}  // namespace dravik::lang::view::style
