// The element class BlockView: its property table and sparse maps, accessors, element
// operations, builder, query terms, builder factory and element collections.
#include "elements/BlockView.h"

#include <type_traits>

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "elements/internal/ElementBoxing.h"
#include "elements/internal/ElementOperations.h"

namespace dravik::lang::view {

// Describes each property once, and the accessors, setters and builder functions below forward to
// it. Each entry passes itself to its base template, which reads the entry's constants: the index,
// the slot in the package, and pointers to the member in the live element, in the undo storage and
// in the builder. Nesting the table in BlockViewImpl gives it access to the private members. List
// gathers the entries for the check below and for builderSetOrAdd, so a new property must be added
// there as well.
struct BlockViewImpl::Properties {
  using Package = elements::Package;

  struct Rect : elements::ValueProperty<Rect> {
    // Indices run from 1 to 7, matching highestIndex; the builder's propertyCount is therefore 7 +
    // 1 = 8, and no entry here uses position 0.
    static constexpr std::uint64_t index = 1;
    static constexpr auto slot = &Package::property_BlockView_Rect;
    static constexpr auto field = &BlockViewImpl::m_Rect;
    static constexpr auto old = &Storage::m_Rect;
    static constexpr auto pending = &BuilderImpl::m_Rect;
  };
  // There is no field entry because the element has no member for this value. It lives in
  // sparse_Mirror under the element's address, and an element without an entry there has the
  // default.
  struct Mirror : elements::SparseValueProperty<Mirror> {
    static constexpr std::uint64_t index = 2;
    static constexpr auto slot = &Package::property_BlockView_Mirror;
    static constexpr bool defaultValue = default_Mirror;
    // The reference in the return type matters: plain auto would return a copy of the map, and a
    // value set through it would be lost.
    static auto& map() { return sparse_Mirror; }
    static constexpr auto old = &Storage::m_Mirror;
    static constexpr auto pending = &BuilderImpl::m_Mirror;
  };
  struct Rotation : elements::SparseValueProperty<Rotation> {
    static constexpr std::uint64_t index = 3;
    static constexpr auto slot = &Package::property_BlockView_Rotation;
    static constexpr double defaultValue = default_Rotation;
    static auto& map() { return sparse_Rotation; }
    static constexpr auto old = &Storage::m_Rotation;
    static constexpr auto pending = &BuilderImpl::m_Rotation;
  };
  struct Style : elements::SingleContainment<Style> {
    static constexpr std::uint64_t index = 4;
    static constexpr auto slot = &Package::property_BlockView_Style;
    static constexpr auto field = &BlockViewImpl::m_Style;
    static constexpr auto old = &Storage::m_Style;
    static constexpr auto pending = &BuilderImpl::m_Style;
  };
  // The field is a null unique_ptr until the sequence is first asked for, so a block view whose
  // ports are never looked at carries only the pointer.
  struct PortViews : elements::ManyContainment<PortViews> {
    using Element = PortView;
    static constexpr std::uint64_t index = 5;
    static constexpr auto slot = &Package::property_BlockView_PortViews;
    static constexpr auto opposite = &Package::property_PortView_BlockView;
    static constexpr bool lazy = true;
    static constexpr bool containment = true;
    static constexpr auto field = &BlockViewImpl::m_PortViews;
    static constexpr auto old = &Storage::m_PortViews;
    static constexpr auto pending = &BuilderImpl::m_PortViews;
  };
  // The only entry without field, old and pending: neither the element, its Storage nor its
  // builder part has a member for the graph view. Container is written view::GraphView because
  // plain GraphView would mean this struct.
  struct GraphView : elements::ContainerLink<GraphView> {
    using Container = view::GraphView;
    static constexpr std::uint64_t index = 6;
    static constexpr auto slot = &Package::property_BlockView_GraphView;
    static constexpr auto opposite = &Package::property_GraphView_BlockViews;
  };
  struct Block : elements::PlainReference<Block> {
    static constexpr std::uint64_t index = 7;
    static constexpr auto slot = &Package::property_BlockView_Block;
    static constexpr auto field = &BlockViewImpl::m_Block;
    static constexpr auto old = &Storage::m_Block;
    static constexpr auto pending = &BuilderImpl::m_Block;
  };
  using List = elements::PropertyList<Rect, Mirror, Rotation, Style, PortViews, GraphView, Block>;
};
// Stands after the table because List must be complete here. A table that no longer matches
// class_BlockView stops the build instead of failing at run time.
static_assert(elements::checks::agreesWithMetamodel<&elements::Package::class_BlockView, BlockViewImpl,
                                                    BlockViewImpl::Properties::List>);

// The sparse maps, built when the library is loaded and never destroyed.
elements::SparseMap<BlockViewImpl const*, bool> BlockViewImpl::sparse_Mirror;
elements::SparseMap<BlockViewImpl const*, double> BlockViewImpl::sparse_Rotation;
static_assert(std::is_trivially_destructible_v<decltype(BlockViewImpl::sparse_Mirror)>,
              "a sparse map must stay usable after the library's exit handlers ran");

// --- handle ---

vx::zero::meta::Class const& BlockView::metaClass() { return elements::package().class_BlockView; }

BlockView BlockView::create(vx::zero::Model const& model, boost::uuids::uuid const& uuid) {
  return elements::createElement<BlockView>(model, uuid);
}

void const* BlockView::Uuid() { return elements::identityToken<BlockView>(); }

// --- implementation ---

BlockViewImpl::BlockViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid) : Base(model, uuid) {}

// The base is built first from the framework's part of the same builder, then m_Rect is
// initialized directly, without setRect. The style, block and port view members start empty here,
// even when the builder holds values for them.
BlockViewImpl::BlockViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid)
    : Base(part.frameworkBuilder(), uuid), m_Rect(Properties::Rect::pendingValue(part)) {}

void BlockViewImpl::setRect(geometry::Rect2D const& rect) { Properties::Rect::set(*this, rect); }

bool BlockViewImpl::getMirror() const { return Properties::Mirror::get(*this); }
void BlockViewImpl::setMirror(bool mirror) { Properties::Mirror::set(*this, mirror); }
double BlockViewImpl::getRotation() const { return Properties::Rotation::get(*this); }
void BlockViewImpl::setRotation(double rotation) { Properties::Rotation::set(*this, rotation); }

style::Style BlockViewImpl::getStyle() const { return Properties::Style::get(*this); }
bool BlockViewImpl::hasStyle() const { return Properties::Style::has(*this); }
void BlockViewImpl::basicSetStyle(style::Style const& style) { Properties::Style::basicSet(*this, style); }
void BlockViewImpl::setStyle(style::Style const& style) { Properties::Style::set(*this, style); }
style::Style BlockViewImpl::createIntoStyle(style::Style::BuilderWrapper wrapper, boost::uuids::uuid const& uuid) {
  return Properties::Style::createInto<style::Style>(*this, wrapper.builder(), uuid);
}

// Both getters make the same call, so even the const one may create the sequence and hands out a
// changeable one. m_PortViews owns it; callers must not delete the pointer.
BlockViewImpl::PortViewSequence* BlockViewImpl::getPortViews() const { return Properties::PortViews::get(*this); }
BlockViewImpl::PortViewSequence* BlockViewImpl::getPortViewsMutable() { return Properties::PortViews::get(*this); }
// Use this to test for ports without creating the sequence. Once getPortViews has created one that
// turns out empty, the answer is false although m_PortViews is set.
bool BlockViewImpl::hasPortViews() const { return Properties::PortViews::has(*this); }
PortView BlockViewImpl::createIntoPortViews(PortView::BuilderWrapper wrapper, boost::uuids::uuid const& uuid) {
  return Properties::PortViews::createInto<PortView>(*this, wrapper.builder(), uuid);
}

GraphView BlockViewImpl::getGraphView() const { return Properties::GraphView::get(*this); }
bool BlockViewImpl::hasGraphView() const { return Properties::GraphView::has(*this); }
void BlockViewImpl::basicSetGraphView(GraphView const& graphView) { Properties::GraphView::basicSet(*this, graphView); }
void BlockViewImpl::setGraphView(GraphView const& graphView) { Properties::GraphView::set(*this, graphView); }

syntax::Block BlockViewImpl::getBlock() const { return Properties::Block::get(*this); }
bool BlockViewImpl::hasBlock() const { return Properties::Block::has(*this); }
void BlockViewImpl::basicSetBlock(syntax::Block const& block) { Properties::Block::basicSet(*this, block); }
void BlockViewImpl::setBlock(syntax::Block const& block) { Properties::Block::set(*this, block); }

// The handle needs a pointer to a non-const implementation, so writable lifts the const of this
// method; the element can be changed through the result.
BlockView BlockViewImpl::This() const { return BlockView(&elements::writable(*this)); }

DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(BlockView, BlockViewImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(BlockViewImpl)

// --- builder ---

geometry::Rect2D BlockViewImpl::BuilderImpl::getRect() const { return Properties::Rect::pendingValue(*this); }
bool BlockViewImpl::BuilderImpl::getMirror() const { return Properties::Mirror::pendingValue(*this); }
double BlockViewImpl::BuilderImpl::getRotation() const { return Properties::Rotation::pendingValue(*this); }
style::Style BlockViewImpl::BuilderImpl::getStyle() const {
  return Properties::Style::pendingChild<style::Style>(*this);
}

// The argument type selects the overload: finished values arrive here, builders of contained
// elements in the one below. Both look the property up in the same List.
int BlockViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value) {
  return elements::builderSetOrAdd<Properties::List>(*this, property, value);
}

// The child comes by non-const reference so that the pending member can take the builder over;
// callers should not count on still holding it afterwards.
int BlockViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child) {
  return elements::builderSetOrAdd<Properties::List>(*this, property, child);
}

BlockView::Builder::Builder(vx::zero::Model const& model) : BlockViewImpl::BuilderBase<Builder>(model) {}

BlockView::Builder::Builder() = default;

// Returned as the framework's base builder, so code that creates elements by metaclass can use it
// without knowing BlockView.
std::unique_ptr<vx::zero::ModelElement::Builder> createBlockViewBuilder(vx::zero::Model const& model) {
  return elements::makeBuilder<BlockView>(model);
}

// --- query terms ---

DRAVIK_VIEW_DEFINE_QUERY_TERMS(BlockView)

}  // namespace dravik::lang::view

// These macros stand outside the namespace because the collections macro opens dravik::lang::view
// itself, and the vx::zero templates cannot be explicitly instantiated from inside an unrelated
// namespace. The resulting createBlockViewCollection gives an ElementSequence for an ordered
// property and an UnorderedElementSet for an unordered or null one.
DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::BlockView)
DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(dravik::lang::view, BlockView, createBlockViewCollection)
