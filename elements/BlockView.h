// The element class BlockView: the view of one syntax block inside a graph view (its rectangle,
// mirroring and rotation, its style and the views of its ports). Its handle, implementation with
// the process-wide maps of its sparse values, builder, undo storage and query terms.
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
#include "elements/PortView.h"
#include "elements/Style.h"
#include "metamodel/values/Rect2D.h"
#include "platform/syntax/syntax.h"
#include "elements/ElementQueries.h"
#include "platform/vx0/Query.h"

namespace dravik::lang::view {

class GraphView;
class BlockViewImpl;

class DRAVIK_VIEW_API BlockView : public ElementHandle<BlockViewImpl> {
 public:
  using Impl = BlockViewImpl;
  class Builder;
  // The builder of a block view for GraphView's createIntoBlockViews.
  using BuilderWrapper = elements::BuilderWrapperOf<BlockView>;
  using ElementHandle::ElementHandle;

  // The package singleton's class_BlockView.
  static vx::zero::meta::Class const& metaClass();
  // A new block view in `model`, created in a transaction of its own; no property is set.
  static BlockView create(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // The class's identity token (nothing reads or writes what it points to).
  static void const* Uuid();

  // Constrainables (the query terms bound to one query) and the class-wide term getters
  // mirror(), rotation(), style(), graphView(), block(), portViews().
  DRAVIK_VIEW_QUERY_MEMBERS(BlockView)
};

}  // namespace dravik::lang::view

DRAVIK_VIEW_DECLARE_ELEMENT_BOXING(dravik::lang::view::BlockView)

namespace dravik::lang::view {

class DRAVIK_VIEW_API BlockViewImpl : public vx::zero::ModelElement::Impl {
 public:
  using Base = vx::zero::ModelElement::Impl;
  using PortViewSequence = vx::zero::ElementSequence<PortView>;
  static constexpr std::uint64_t highestIndex = 7;
  class Storage;
  class BuilderImpl;
  // The builder layer of a block view (elements::CreatingBuilderLayer).
  template <class B>
  using BuilderBase = elements::CreatingBuilderLayer<B, BlockViewImpl, elements::FrameworkBuilderLayer<B>>;
  struct Properties;

  BlockViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid);
  // Rect from the builder part; Mirror, Rotation and Block, when given, go through their setters
  // while the element is built (see elements::constructFromBuilder); Style and PortViews are
  // created by cascadeCreation after the element was announced.
  BlockViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid);
  ~BlockViewImpl() override;

  // Rect (index 1): value property.
  geometry::Rect2D const& getRect() const noexcept { return m_Rect; }
  void setRect(geometry::Rect2D const& rect);

  // Mirror (index 2) and Rotation (index 3): sparse values, held in sparse_Mirror and
  // sparse_Rotation only while they differ from their defaults.
  bool getMirror() const;
  void setMirror(bool mirror);
  double getRotation() const;
  void setRotation(double rotation);

  // Style (index 4): single containment.
  style::Style getStyle() const;
  bool hasStyle() const;
  void basicSetStyle(style::Style const& style);
  void setStyle(style::Style const& style);
  style::Style createIntoStyle(style::Style::BuilderWrapper wrapper, boost::uuids::uuid const& uuid);

  // PortViews (index 5): many containment, created on first use and loaded from the data
  // source. Both getters raise "CannotModifyProxy" on a proxy.
  PortViewSequence* getPortViews() const;
  PortViewSequence* getPortViewsMutable();
  // Not empty when the collection exists; otherwise the data source's answer (creates nothing).
  bool hasPortViews() const;
  PortView createIntoPortViews(PortView::BuilderWrapper wrapper, boost::uuids::uuid const& uuid);

  // GraphView (index 6): container link, the opposite of GraphView's BlockViews.
  GraphView getGraphView() const;
  bool hasGraphView() const;
  void basicSetGraphView(GraphView const& graphView);
  void setGraphView(GraphView const& graphView);

  // Block (index 7): plain reference to the syntax block shown.
  syntax::Block getBlock() const;
  bool hasBlock() const;
  void basicSetBlock(syntax::Block const& block);
  void setBlock(syntax::Block const& block);

  BlockView This() const;

  DRAVIK_VIEW_ELEMENT_OPERATIONS
  DRAVIK_VIEW_BUILDER_CHAIN_MEMBERS

  // The sparse values of all block views, keyed by implementation.
  static elements::SparseMap<BlockViewImpl const*, bool> sparse_Mirror;
  static elements::SparseMap<BlockViewImpl const*, double> sparse_Rotation;
  // The defaults of the metamodel's table.
  static constexpr bool default_Mirror = facts::defaultOf<bool>(&facts::Package::property_BlockView_Mirror);
  static constexpr double default_Rotation = facts::defaultOf<double>(&facts::Package::property_BlockView_Rotation);

 private:
  geometry::Rect2D m_Rect{};
  mutable style::Style m_Style;
  mutable syntax::Block m_Block;
  mutable std::unique_ptr<PortViewSequence> m_PortViews;
};

class BlockViewImpl::Storage : public vx::zero::ModelElement::Impl::Storage {
 public:
  using Base = vx::zero::ModelElement::Impl::Storage;
  using Base::Base;
  DRAVIK_VIEW_STORAGE_OPERATIONS

  geometry::Rect2D m_Rect{};
  bool m_Mirror = false;
  double m_Rotation = 0.0;
  style::Style m_Style;
  syntax::Block m_Block;
  // The old port views; null unless copied (or asked for by getOldValue).
  mutable std::unique_ptr<PortViewSequence> m_PortViews;
};

// BlockView's part of a builder: the pending values, the style's child builder and the port
// views' child builders.
class DRAVIK_VIEW_API BlockViewImpl::BuilderImpl : public elements::BuilderPart<vx::zero::ModelElement::Builder> {
 public:
  using BuilderPart::BuilderPart;

  void doSetRect(geometry::Rect2D const& rect) { m_Rect = rect; }
  void doSetMirror(bool mirror) { m_Mirror = mirror; }
  void doSetRotation(double rotation) { m_Rotation = rotation; }
  void doSetBlock(syntax::Block const& block) { m_Block = block; }
  // Takes the child builder; one given before is deleted.
  void doSetStyle(elements::ChildBuilder child) { m_Style = std::move(child); }
  void doAddPortViews(elements::ChildBuilder child) { m_PortViews.push_back(std::move(child)); }
  // Deletes the pending port view builders; the property's bit stays as it was.
  void doClearPortViews() { m_PortViews.clear(); }

  // The pending values when given, else zero, false and 0.0.
  geometry::Rect2D getRect() const;
  bool getMirror() const;
  double getRotation() const;
  // The style made from the pending child builder inside the running creation; empty without.
  style::Style getStyle() const;

  int doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value);
  int doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child);

  geometry::Rect2D m_Rect{};
  bool m_Mirror = false;
  double m_Rotation = 0.0;
  elements::ChildBuilder m_Style;
  syntax::Block m_Block;
  std::vector<elements::ChildBuilder> m_PortViews;
};

class DRAVIK_VIEW_API BlockView::Builder : public BlockViewImpl::BuilderBase<BlockView::Builder> {
 public:
  using Element = BlockView;
  static constexpr std::size_t propertyCount = BlockViewImpl::highestIndex + 1;

  explicit Builder(vx::zero::Model const& model);
  Builder();
};

// The query terms of BlockView bound to one query (Rect, of a value type, has none).
DRAVIK_VIEW_DEFINE_CONSTRAINABLES(BlockView)

// The builder factory registered for BlockView.
DRAVIK_VIEW_API std::unique_ptr<vx::zero::ModelElement::Builder> createBlockViewBuilder(vx::zero::Model const& model);

}  // namespace dravik::lang::view
