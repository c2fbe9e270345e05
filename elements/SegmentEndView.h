// The abstract element class SegmentEndView: the end of a segment that is not a port. It adds no
// property to Connectible; JunctionView and TerminatorView derive from it. Its handle, its
// implementation, its builder part, its undo storage and its query terms.
#pragma once

#include "metamodel/Export.h"
#include "elements/ElementQueries.h"
#include "elements/Connectible.h"

namespace dravik::lang::view {

class SegmentEndViewImpl;

class DRAVIK_VIEW_API SegmentEndView : public ElementHandle<SegmentEndViewImpl> {
 public:
  using Impl = SegmentEndViewImpl;
  // The builder of a segment end (a junction's or a terminator's) for a createInto member.
  using BuilderWrapper = elements::BuilderWrapperOf<SegmentEndView>;
  using ElementHandle::ElementHandle;

  // The package singleton's class_SegmentEndView.
  static vx::zero::meta::Class const& metaClass();
  // The class's identity token (nothing reads or writes what it points to).
  static void const* Uuid();

  // Constrainables (no term of its own: its properties are of value types).
  DRAVIK_VIEW_QUERY_MEMBERS(SegmentEndView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::SegmentEndView)

namespace dravik::lang::view {

class DRAVIK_VIEW_API SegmentEndViewImpl : public ConnectibleImpl {
 public:
  using Base = ConnectibleImpl;
  static constexpr std::uint64_t highestIndex = 1;
  class Storage;
  class BuilderImpl;
  // The builder layer of SegmentEndView in its concrete subclasses' builders B, on Connectible's.
  template <class B>
  using BuilderBase = elements::BuilderLayer<B, SegmentEndViewImpl, ConnectibleImpl::BuilderBase<B>>;
  struct Properties;

  SegmentEndViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  SegmentEndViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid);
  ~SegmentEndViewImpl() override;

  SegmentEndView This() const;

  DRAVIK_VIEW_ELEMENT_OPERATIONS
  DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS
};

class SegmentEndViewImpl::Storage : public ConnectibleImpl::Storage {
 public:
  using Base = ConnectibleImpl::Storage;
  using Base::Base;
  DRAVIK_VIEW_STORAGE_OPERATIONS
};

// SegmentEndView's part of a builder: only the back reference to Connectible's part.
class DRAVIK_VIEW_API SegmentEndViewImpl::BuilderImpl : public elements::BuilderPart<ConnectibleImpl::BuilderImpl> {
 public:
  using BuilderPart::BuilderPart;

  int doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value);
  int doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child);
};

// The query terms bound to one query: Connectible's.
DRAVIK_VIEW_DEFINE_CONSTRAINABLES(SegmentEndView)

}  // namespace dravik::lang::view
