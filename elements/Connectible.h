// The abstract element class Connectible: a view element that a segment can attach to, at its
// location. Its handle, its implementation (on the framework's element base), its builder part,
// its undo storage and its query terms; PortView and SegmentEndView derive from it.
#pragma once

#include <cstdint>
#include <utility>

#include "metamodel/Export.h"
#include "elements/ElementDeclarations.h"
#include "elements/ElementBuilders.h"
#include "elements/ElementHandle.h"
#include "metamodel/values/Point2D.h"
#include "elements/ElementQueries.h"
#include "platform/vx0/Query.h"

namespace dravik::lang::view {

class ConnectibleImpl;

class DRAVIK_VIEW_API Connectible : public ElementHandle<ConnectibleImpl> {
 public:
  using Impl = ConnectibleImpl;
  using ElementHandle::ElementHandle;

  // The package singleton's class_Connectible.
  static vx::zero::meta::Class const& metaClass();
  // The class's identity token (nothing reads or writes what it points to).
  static void const* Uuid();

  // Constrainables (no term of its own: its properties are of value types).
  DRAVIK_VIEW_QUERY_MEMBERS(Connectible)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::Connectible)

namespace dravik::lang::view {

class DRAVIK_VIEW_API ConnectibleImpl : public vx::zero::ModelElement::Impl {
 public:
  using Base = vx::zero::ModelElement::Impl;
  static constexpr std::uint64_t highestIndex = 1;
  class Storage;
  class BuilderImpl;
  // The builder layer of Connectible in its concrete subclasses' builders B (elements::BuilderLayer).
  template <class B>
  using BuilderBase = elements::BuilderLayer<B, ConnectibleImpl, elements::FrameworkBuilderLayer<B>>;
  struct Properties;

  ConnectibleImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // Location is taken from the builder part (its pending value or zero), without notice.
  ConnectibleImpl(BuilderImpl& part, boost::uuids::uuid const& uuid);
  ~ConnectibleImpl() override;

  // Location (index 1): value property.
  geometry::Point2D const& getLocation() const noexcept { return m_Location; }
  void setLocation(geometry::Point2D const& location);

  Connectible This() const;

  DRAVIK_VIEW_ELEMENT_OPERATIONS
  DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS

 private:
  geometry::Point2D m_Location{};
};

// The old values of Connectible's properties.
class ConnectibleImpl::Storage : public vx::zero::ModelElement::Impl::Storage {
 public:
  using Base = vx::zero::ModelElement::Impl::Storage;
  using Base::Base;
  DRAVIK_VIEW_STORAGE_OPERATIONS

  geometry::Point2D m_Location{};
};

// Connectible's part of a builder: the pending Location.
class DRAVIK_VIEW_API ConnectibleImpl::BuilderImpl : public elements::BuilderPart<vx::zero::ModelElement::Builder> {
 public:
  using BuilderPart::BuilderPart;

  void doSetLocation(geometry::Point2D const& location) { m_Location = location; }
  // The pending Location when given, else (0, 0).
  geometry::Point2D getLocation() const;
  int doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value);
  int doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child);

  geometry::Point2D m_Location{};
};

// The query terms bound to one query: only the base's.
DRAVIK_VIEW_DEFINE_CONSTRAINABLES(Connectible)

}  // namespace dravik::lang::view
