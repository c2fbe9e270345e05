// The element class NetworkView: the view of one syntax wire network inside a graph view. It
// contains the segment views that draw the network's wires and the segment ends (junctions and
// terminators) where they meet or stop. Its handle, implementation, builder, undo storage and
// query terms.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "metamodel/Export.h"
#include "collections/ElementSequence.h"
#include "elements/ElementDeclarations.h"
#include "elements/ElementBuilders.h"
#include "elements/ElementHandle.h"
#include "elements/SegmentEndView.h"
#include "elements/SegmentView.h"
#include "platform/syntax/syntax.h"
#include "elements/ElementQueries.h"
#include "platform/vx0/Query.h"

namespace dravik::lang::view {

class GraphView;
class NetworkViewImpl;

class DRAVIK_VIEW_API NetworkView : public ElementHandle<NetworkViewImpl> {
 public:
  using Impl = NetworkViewImpl;
  class Builder;
  // The builder of a network view for GraphView's createIntoNetworkViews.
  using BuilderWrapper = elements::BuilderWrapperOf<NetworkView>;
  using ElementHandle::ElementHandle;

  // The package singleton's class_NetworkView.
  static vx::zero::meta::Class const& metaClass();
  // A new network view in `model`, created in a transaction of its own; no property is set.
  static NetworkView create(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // The class's identity token (nothing reads or writes what it points to).
  static void const* Uuid();

  // Constrainables and the class-wide term getters network(), graphView(), segmentViews(),
  // segmentEndViews().
  DRAVIK_VIEW_QUERY_MEMBERS(NetworkView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::NetworkView)

namespace dravik::lang::view {

class DRAVIK_VIEW_API NetworkViewImpl : public vx::zero::ModelElement::Impl {
 public:
  using Base = vx::zero::ModelElement::Impl;
  using SegmentViewSequence = vx::zero::ElementSequence<SegmentView>;
  using SegmentEndViewSequence = vx::zero::ElementSequence<SegmentEndView>;
  static constexpr std::uint64_t highestIndex = 4;
  class Storage;
  class BuilderImpl;
  // The builder layer of a network view (elements::CreatingBuilderLayer).
  template <class B>
  using BuilderBase = elements::CreatingBuilderLayer<B, NetworkViewImpl, elements::FrameworkBuilderLayer<B>>;
  struct Properties;

  // Both constructors make the SegmentViews collection.
  NetworkViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // Network, when given, goes through its setter while the element is built; the children are
  // created by cascadeCreation after the element was announced.
  NetworkViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid);
  ~NetworkViewImpl() override;

  // SegmentViews (index 1): many containment made with the element; it is never loaded and its
  // has-test asks no data source. The getters raise "CannotModifyProxy" on a proxy.
  SegmentViewSequence* getSegmentViews() const;
  SegmentViewSequence* getSegmentViewsMutable();
  bool hasSegmentViews() const;
  SegmentView createIntoSegmentViews(SegmentView::BuilderWrapper wrapper, boost::uuids::uuid const& uuid);

  // SegmentEndViews (index 2): many containment without opposite that may list an element more
  // than once, created on first use and loaded from the data source.
  SegmentEndViewSequence* getSegmentEndViews() const;
  SegmentEndViewSequence* getSegmentEndViewsMutable();
  bool hasSegmentEndViews() const;
  // The wrapped builder is a junction view's or a terminator view's.
  SegmentEndView createIntoSegmentEndViews(SegmentEndView::BuilderWrapper wrapper, boost::uuids::uuid const& uuid);

  // Network (index 3): plain reference to the syntax network shown.
  syntax::Network getNetwork() const;
  bool hasNetwork() const;
  void basicSetNetwork(syntax::Network const& network);
  void setNetwork(syntax::Network const& network);

  // GraphView (index 4): container link, the opposite of GraphView's NetworkViews.
  GraphView getGraphView() const;
  bool hasGraphView() const;
  void basicSetGraphView(GraphView const& graphView);
  void setGraphView(GraphView const& graphView);

  NetworkView This() const;

  DRAVIK_VIEW_ELEMENT_OPERATIONS
  DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS

 private:
  // Released in the reverse order: segment ends, segments, network.
  mutable syntax::Network m_Network;
  std::unique_ptr<SegmentViewSequence> m_SegmentViews;
  mutable std::unique_ptr<SegmentEndViewSequence> m_SegmentEndViews;
};

// The old values; the old container of the link is the framework storage's.
class NetworkViewImpl::Storage : public vx::zero::ModelElement::Impl::Storage {
 public:
  using Base = vx::zero::ModelElement::Impl::Storage;
  using Base::Base;
  DRAVIK_VIEW_STORAGE_OPERATIONS

  syntax::Network m_Network;
  mutable std::unique_ptr<SegmentViewSequence> m_SegmentViews;
  mutable std::unique_ptr<SegmentEndViewSequence> m_SegmentEndViews;
};

// NetworkView's part of a builder: the pending network and the children's builders (a builder
// cannot place the network view into a graph view).
class DRAVIK_VIEW_API NetworkViewImpl::BuilderImpl : public elements::BuilderPart<vx::zero::ModelElement::Builder> {
 public:
  using BuilderPart::BuilderPart;

  void doSetNetwork(syntax::Network const& network) { m_Network = network; }
  void doAddSegmentViews(elements::ChildBuilder child) { m_SegmentViews.push_back(std::move(child)); }
  void doAddSegmentEndViews(elements::ChildBuilder child) { m_SegmentEndViews.push_back(std::move(child)); }
  // Delete the pending child builders; the property's bit stays as it was.
  void doClearSegmentViews() { m_SegmentViews.clear(); }
  void doClearSegmentEndViews() { m_SegmentEndViews.clear(); }

  int doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value);
  int doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child);

  syntax::Network m_Network;
  std::vector<elements::ChildBuilder> m_SegmentViews;
  std::vector<elements::ChildBuilder> m_SegmentEndViews;
};

class DRAVIK_VIEW_API NetworkView::Builder : public NetworkViewImpl::BuilderBase<NetworkView::Builder> {
 public:
  using Element = NetworkView;
  static constexpr std::size_t propertyCount = NetworkViewImpl::highestIndex + 1;

  explicit Builder(vx::zero::Model const& model);
  Builder();
};

// The query terms of NetworkView bound to one query: Network, GraphView, SegmentViews,
// SegmentEndViews.
DRAVIK_VIEW_DEFINE_CONSTRAINABLES(NetworkView)

// The builder factory registered for NetworkView.
DRAVIK_VIEW_API std::unique_ptr<vx::zero::ModelElement::Builder> createNetworkViewBuilder(vx::zero::Model const& model);

}  // namespace dravik::lang::view
