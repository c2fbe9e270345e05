// The element class TerminatorView: a loose end of a wire network, a segment end at its location
// that names the segment view it terminates. Its handle, implementation, builder, undo storage
// and query terms.
#pragma once

#include <cstdint>
#include <memory>

#include "metamodel/Export.h"
#include "elements/SegmentEndView.h"
#include "elements/SegmentView.h"
#include "elements/ElementQueries.h"

namespace dravik::lang::view {

class TerminatorViewImpl;

// Created inside a network view through SegmentEndView's BuilderWrapper; it has none of its own.
class DRAVIK_VIEW_API TerminatorView : public ElementHandle<TerminatorViewImpl> {
 public:
  using Impl = TerminatorViewImpl;
  class Builder;
  using ElementHandle::ElementHandle;

  // The package singleton's class_TerminatorView.
  static vx::zero::meta::Class const& metaClass();
  // A new terminator view in `model`, created in a transaction of its own; no property is set.
  static TerminatorView create(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // The class's identity token (nothing reads or writes what it points to).
  static void const* Uuid();

  // Constrainables and the class-wide term getter segmentView().
  DRAVIK_VIEW_QUERY_MEMBERS(TerminatorView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::TerminatorView)

namespace dravik::lang::view {

class DRAVIK_VIEW_API TerminatorViewImpl : public SegmentEndViewImpl {
 public:
  using Base = SegmentEndViewImpl;
  static constexpr std::uint64_t highestIndex = 2;
  class Storage;
  class BuilderImpl;
  // The builder layer of a terminator view, on SegmentEndView's (elements::CreatingBuilderLayer).
  template <class B>
  using BuilderBase = elements::CreatingBuilderLayer<B, TerminatorViewImpl, SegmentEndViewImpl::BuilderBase<B>>;
  struct Properties;

  TerminatorViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // Location from the builder's Connectible part; SegmentView, when given, goes through its
  // setter while the element is built (see elements::constructFromBuilder).
  TerminatorViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid);
  ~TerminatorViewImpl() override;

  // SegmentView (index 2): plain reference to the segment view terminated here.
  SegmentView getSegmentView() const;
  bool hasSegmentView() const;
  void basicSetSegmentView(SegmentView const& segmentView);
  void setSegmentView(SegmentView const& segmentView);

  TerminatorView This() const;

  DRAVIK_VIEW_ELEMENT_OPERATIONS
  DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS

 private:
  mutable SegmentView m_SegmentView;
};

class TerminatorViewImpl::Storage : public SegmentEndViewImpl::Storage {
 public:
  using Base = SegmentEndViewImpl::Storage;
  using Base::Base;
  DRAVIK_VIEW_STORAGE_OPERATIONS

  SegmentView m_SegmentView;
};

// TerminatorView's part of a builder: the pending segment view.
class DRAVIK_VIEW_API TerminatorViewImpl::BuilderImpl : public elements::BuilderPart<SegmentEndViewImpl::BuilderImpl> {
 public:
  using BuilderPart::BuilderPart;

  void doSetSegmentView(SegmentView const& segmentView) { m_SegmentView = segmentView; }
  int doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value);
  int doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child);

  SegmentView m_SegmentView;
};

class DRAVIK_VIEW_API TerminatorView::Builder : public TerminatorViewImpl::BuilderBase<TerminatorView::Builder> {
 public:
  using Element = TerminatorView;
  static constexpr std::size_t propertyCount = TerminatorViewImpl::highestIndex + 1;

  explicit Builder(vx::zero::Model const& model);
  Builder();
};

// The query terms of TerminatorView bound to one query: SegmentEndView's, then SegmentView.
DRAVIK_VIEW_DEFINE_CONSTRAINABLES(TerminatorView)

// The builder factory registered for TerminatorView.
DRAVIK_VIEW_API std::unique_ptr<vx::zero::ModelElement::Builder> createTerminatorViewBuilder(
    vx::zero::Model const& model);

}  // namespace dravik::lang::view
