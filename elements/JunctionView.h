// The element class JunctionView: a point of a wire network where segments meet, a segment end
// at its location that lists the segment views meeting there. Its handle, implementation,
// builder, undo storage and query terms.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "metamodel/Export.h"
#include "collections/ElementSequence.h"
#include "elements/SegmentEndView.h"
#include "elements/SegmentView.h"
#include "elements/ElementQueries.h"

namespace dravik::lang::view {

class JunctionViewImpl;

// Created inside a network view through SegmentEndView's BuilderWrapper; it has none of its own.
class DRAVIK_VIEW_API JunctionView : public ElementHandle<JunctionViewImpl> {
 public:
  using Impl = JunctionViewImpl;
  class Builder;
  using ElementHandle::ElementHandle;

  // The package singleton's class_JunctionView.
  static vx::zero::meta::Class const& metaClass();
  // A new junction view in `model`, created in a transaction of its own; no property is set.
  static JunctionView create(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // The class's identity token (nothing reads or writes what it points to).
  static void const* Uuid();

  // Constrainables and the class-wide term getter segmentViews().
  DRAVIK_VIEW_QUERY_MEMBERS(JunctionView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::JunctionView)

namespace dravik::lang::view {

class DRAVIK_VIEW_API JunctionViewImpl : public SegmentEndViewImpl {
 public:
  using Base = SegmentEndViewImpl;
  using SegmentViewSequence = vx::zero::ElementSequence<SegmentView>;
  static constexpr std::uint64_t highestIndex = 2;
  class Storage;
  class BuilderImpl;
  // The builder layer of a junction view, on SegmentEndView's (elements::CreatingBuilderLayer).
  template <class B>
  using BuilderBase = elements::CreatingBuilderLayer<B, JunctionViewImpl, SegmentEndViewImpl::BuilderBase<B>>;
  struct Properties;

  // Both constructors make the SegmentViews collection.
  JunctionViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // Location from the builder's Connectible part; the given segment views are added while the
  // element is built (see elements::constructFromBuilder).
  JunctionViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid);
  ~JunctionViewImpl() override;

  // SegmentViews (index 2): many reference made with the element, not unique, without opposite,
  // changed only through the collection. The getters raise "CannotModifyProxy" on a proxy.
  SegmentViewSequence* getSegmentViews() const;
  SegmentViewSequence* getSegmentViewsMutable();
  bool hasSegmentViews() const;

  JunctionView This() const;

  DRAVIK_VIEW_ELEMENT_OPERATIONS
  DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS

 private:
  std::unique_ptr<SegmentViewSequence> m_SegmentViews;
};

class JunctionViewImpl::Storage : public SegmentEndViewImpl::Storage {
 public:
  using Base = SegmentEndViewImpl::Storage;
  using Base::Base;
  DRAVIK_VIEW_STORAGE_OPERATIONS

  // The old segment views; null unless copied (or asked for by getOldValue).
  mutable std::unique_ptr<SegmentViewSequence> m_SegmentViews;
};

// JunctionView's part of a builder: the pending segment views as handles (a junction view takes
// no child builders).
class DRAVIK_VIEW_API JunctionViewImpl::BuilderImpl : public elements::BuilderPart<SegmentEndViewImpl::BuilderImpl> {
 public:
  using BuilderPart::BuilderPart;

  void doAddSegmentViews(SegmentView const& segmentView) { m_SegmentViews.push_back(segmentView); }
  void doClearSegmentViews() { m_SegmentViews.clear(); }
  int doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value);
  int doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child);

  std::vector<SegmentView> m_SegmentViews;
};

class DRAVIK_VIEW_API JunctionView::Builder : public JunctionViewImpl::BuilderBase<JunctionView::Builder> {
 public:
  using Element = JunctionView;
  static constexpr std::size_t propertyCount = JunctionViewImpl::highestIndex + 1;

  explicit Builder(vx::zero::Model const& model);
  Builder();
};

// The query terms of JunctionView bound to one query: SegmentEndView's, then SegmentViews.
DRAVIK_VIEW_DEFINE_CONSTRAINABLES(JunctionView)

// The builder factory registered for JunctionView.
DRAVIK_VIEW_API std::unique_ptr<vx::zero::ModelElement::Builder> createJunctionViewBuilder(
    vx::zero::Model const& model);

}  // namespace dravik::lang::view
