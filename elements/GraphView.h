// The element class GraphView: the view of one syntax graph, the top element of a diagram's view
// model. It contains the block views and the network views drawn for the graph. Its handle,
// implementation, builder, undo storage and query terms.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "metamodel/Export.h"
#include "collections/ElementSequence.h"
#include "elements/BlockView.h"
#include "elements/ElementDeclarations.h"
#include "elements/ElementBuilders.h"
#include "elements/ElementHandle.h"
#include "elements/NetworkView.h"
#include "platform/syntax/syntax.h"
#include "elements/ElementQueries.h"
#include "platform/vx0/Query.h"

namespace dravik::lang::view {

class GraphViewImpl;

// No containment holds a graph view, so it has no BuilderWrapper.
class DRAVIK_VIEW_API GraphView : public ElementHandle<GraphViewImpl> {
 public:
  using Impl = GraphViewImpl;
  class Builder;
  using ElementHandle::ElementHandle;

  // The package singleton's class_GraphView.
  static vx::zero::meta::Class const& metaClass();
  // A new graph view in `model`, created in a transaction of its own; no property is set.
  static GraphView create(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // The class's identity token (nothing reads or writes what it points to).
  static void const* Uuid();

  // Constrainables and the class-wide term getters graph(), blockViews(), networkViews().
  DRAVIK_VIEW_QUERY_MEMBERS(GraphView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::GraphView)

namespace dravik::lang::view {

class DRAVIK_VIEW_API GraphViewImpl : public vx::zero::ModelElement::Impl {
 public:
  using Base = vx::zero::ModelElement::Impl;
  using BlockViewSequence = vx::zero::ElementSequence<BlockView>;
  using NetworkViewSequence = vx::zero::ElementSequence<NetworkView>;
  static constexpr std::uint64_t highestIndex = 3;
  class Storage;
  class BuilderImpl;
  // The builder layer of a graph view (elements::CreatingBuilderLayer).
  template <class B>
  using BuilderBase = elements::CreatingBuilderLayer<B, GraphViewImpl, elements::FrameworkBuilderLayer<B>>;
  struct Properties;

  GraphViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // Nothing is stored directly: Graph, when given, goes through its setter while the element is
  // built; the children are created by cascadeCreation after the element was announced.
  GraphViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid);
  ~GraphViewImpl() override;

  // BlockViews (index 1) and NetworkViews (index 2): many containments, created on first use and
  // loaded from the data source. The getters raise "CannotModifyProxy" on a proxy.
  BlockViewSequence* getBlockViews() const;
  BlockViewSequence* getBlockViewsMutable();
  bool hasBlockViews() const;
  BlockView createIntoBlockViews(BlockView::BuilderWrapper wrapper, boost::uuids::uuid const& uuid);
  NetworkViewSequence* getNetworkViews() const;
  NetworkViewSequence* getNetworkViewsMutable();
  bool hasNetworkViews() const;
  NetworkView createIntoNetworkViews(NetworkView::BuilderWrapper wrapper, boost::uuids::uuid const& uuid);

  // Graph (index 3): plain reference to the syntax graph shown.
  syntax::Graph getGraph() const;
  bool hasGraph() const;
  void basicSetGraph(syntax::Graph const& graph);
  void setGraph(syntax::Graph const& graph);

  GraphView This() const;

  DRAVIK_VIEW_ELEMENT_OPERATIONS
  DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS

 private:
  // Released in the reverse order: network views, block views, graph.
  mutable syntax::Graph m_Graph;
  mutable std::unique_ptr<BlockViewSequence> m_BlockViews;
  mutable std::unique_ptr<NetworkViewSequence> m_NetworkViews;
};

class GraphViewImpl::Storage : public vx::zero::ModelElement::Impl::Storage {
 public:
  using Base = vx::zero::ModelElement::Impl::Storage;
  using Base::Base;
  DRAVIK_VIEW_STORAGE_OPERATIONS

  syntax::Graph m_Graph;
  // The old children; null unless copied (or asked for by getOldValue).
  mutable std::unique_ptr<BlockViewSequence> m_BlockViews;
  mutable std::unique_ptr<NetworkViewSequence> m_NetworkViews;
};

// GraphView's part of a builder: the pending graph and the children's builders.
class DRAVIK_VIEW_API GraphViewImpl::BuilderImpl : public elements::BuilderPart<vx::zero::ModelElement::Builder> {
 public:
  using BuilderPart::BuilderPart;

  void doSetGraph(syntax::Graph const& graph) { m_Graph = graph; }
  void doAddBlockViews(elements::ChildBuilder child) { m_BlockViews.push_back(std::move(child)); }
  void doAddNetworkViews(elements::ChildBuilder child) { m_NetworkViews.push_back(std::move(child)); }
  // Delete the pending child builders; the property's bit stays as it was.
  void doClearBlockViews() { m_BlockViews.clear(); }
  void doClearNetworkViews() { m_NetworkViews.clear(); }

  int doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value);
  int doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child);

  syntax::Graph m_Graph;
  std::vector<elements::ChildBuilder> m_BlockViews;
  std::vector<elements::ChildBuilder> m_NetworkViews;
};

class DRAVIK_VIEW_API GraphView::Builder : public GraphViewImpl::BuilderBase<GraphView::Builder> {
 public:
  using Element = GraphView;
  static constexpr std::size_t propertyCount = GraphViewImpl::highestIndex + 1;

  explicit Builder(vx::zero::Model const& model);
  Builder();
};

// The query terms of GraphView bound to one query: Graph, BlockViews, NetworkViews.
DRAVIK_VIEW_DEFINE_CONSTRAINABLES(GraphView)

// The builder factory registered for GraphView.
DRAVIK_VIEW_API std::unique_ptr<vx::zero::ModelElement::Builder> createGraphViewBuilder(vx::zero::Model const& model);

}  // namespace dravik::lang::view
