// The element class PortView: the view of one port of a block, drawn at its location (inherited
// from Connectible), showing a port of the syntax model, contained by a block view and attached
// to at most one segment view. Its handle, implementation, builder, undo storage and query terms.
#pragma once

#include <cstdint>
#include <utility>

#include "metamodel/Export.h"
#include "elements/Connectible.h"
#include "elements/SegmentView.h"
#include "elements/ElementQueries.h"
#include "platform/syntax/syntax.h"

namespace dravik::lang::view {

class BlockView;
class PortViewImpl;

class DRAVIK_VIEW_API PortView : public ElementHandle<PortViewImpl> {
 public:
  using Impl = PortViewImpl;
  class Builder;
  // The builder of a port view for BlockView's createIntoPortViews.
  using BuilderWrapper = elements::BuilderWrapperOf<PortView>;
  using ElementHandle::ElementHandle;

  // The package singleton's class_PortView.
  static vx::zero::meta::Class const& metaClass();
  // A new port view in `model`, created in a transaction of its own; no property is set.
  static PortView create(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // The class's identity token (nothing reads or writes what it points to).
  static void const* Uuid();

  // Constrainables and the class-wide term getters port(), blockView(), segmentView().
  DRAVIK_VIEW_QUERY_MEMBERS(PortView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::PortView)

namespace dravik::lang::view {

class DRAVIK_VIEW_API PortViewImpl : public ConnectibleImpl {
 public:
  using Base = ConnectibleImpl;
  static constexpr std::uint64_t highestIndex = 4;
  class Storage;
  class BuilderImpl;
  // The builder layer of a port view, on Connectible's (elements::CreatingBuilderLayer).
  template <class B>
  using BuilderBase = elements::CreatingBuilderLayer<B, PortViewImpl, ConnectibleImpl::BuilderBase<B>>;
  struct Properties;

  PortViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // Location from the builder's Connectible part; Port and SegmentView, when given, go through
  // their setters while the element is built (see elements::constructFromBuilder).
  PortViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid);
  ~PortViewImpl() override;

  // Port (index 2): plain reference to a port of the syntax model.
  syntax::Port getPort() const;
  bool hasPort() const;
  void basicSetPort(syntax::Port const& port);
  void setPort(syntax::Port const& port);

  // BlockView (index 3): container link, the opposite of BlockView's PortViews.
  BlockView getBlockView() const;
  bool hasBlockView() const;
  void basicSetBlockView(BlockView const& blockView);
  void setBlockView(BlockView const& blockView);

  // SegmentView (index 4): plain reference to the segment view attached here.
  SegmentView getSegmentView() const;
  bool hasSegmentView() const;
  void basicSetSegmentView(SegmentView const& segmentView);
  void setSegmentView(SegmentView const& segmentView);

  PortView This() const;

  DRAVIK_VIEW_ELEMENT_OPERATIONS
  DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS

 private:
  mutable syntax::Port m_Port;
  mutable SegmentView m_SegmentView;
};

class PortViewImpl::Storage : public ConnectibleImpl::Storage {
 public:
  using Base = ConnectibleImpl::Storage;
  using Base::Base;
  DRAVIK_VIEW_STORAGE_OPERATIONS

  syntax::Port m_Port;
  SegmentView m_SegmentView;
};

// PortView's part of a builder: the pending Port and SegmentView (BlockView comes from the
// container that adds the port view).
class DRAVIK_VIEW_API PortViewImpl::BuilderImpl : public elements::BuilderPart<ConnectibleImpl::BuilderImpl> {
 public:
  using BuilderPart::BuilderPart;

  void doSetPort(syntax::Port const& port) { m_Port = port; }
  void doSetSegmentView(SegmentView const& segmentView) { m_SegmentView = segmentView; }
  int doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value);
  int doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child);

  syntax::Port m_Port;
  SegmentView m_SegmentView;
};

class DRAVIK_VIEW_API PortView::Builder : public PortViewImpl::BuilderBase<PortView::Builder> {
 public:
  using Element = PortView;
  static constexpr std::size_t propertyCount = PortViewImpl::highestIndex + 1;

  explicit Builder(vx::zero::Model const& model);
  Builder();
};

// The query terms of PortView bound to one query: Connectible's, then Port, BlockView and
// SegmentView.
DRAVIK_VIEW_DEFINE_CONSTRAINABLES(PortView)

// The builder factory registered for PortView.
DRAVIK_VIEW_API std::unique_ptr<vx::zero::ModelElement::Builder> createPortViewBuilder(vx::zero::Model const& model);

}  // namespace dravik::lang::view
