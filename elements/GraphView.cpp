// The element class GraphView: its property table, accessors, element operations, builder, query
// terms, builder factory and element collections.
#include "elements/GraphView.h"

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "elements/internal/ElementBoxing.h"
#include "elements/internal/ElementOperations.h"

namespace dravik::lang::view {

// Describes the three properties of a graph view once, as compile-time descriptors, and builds the
// rest of the class on them. Each descriptor ties an index and a package slot to three places: the
// live field, the undo storage's copy and the builder's pending value. The typed accessors hand
// the element to a single descriptor, while the builder's two doSetOrAdd overloads hand the whole
// list to a shared helper that picks the property. Values collected by a builder therefore stay in
// its pending members until an element is made from it.
struct GraphViewImpl::Properties {
  using Package = elements::Package;

  // Both containments are lazy: their properties are sparse.
  struct BlockViews : elements::ManyContainment<BlockViews> {
    using Element = BlockView;
    // Indexes run from 1 to 3 here, and the builder's propertyCount is highestIndex + 1, so 3 + 1
    // = 4 covers index 3. A new property with index 4 needs highestIndex raised to 4 as well.
    static constexpr std::uint64_t index = 1;
    static constexpr auto slot = &Package::property_GraphView_BlockViews;
    static constexpr auto opposite = &Package::property_BlockView_GraphView;
    // Until first use the field is a null pointer, so code that reads m_BlockViews directly,
    // without going through get, has to expect null.
    static constexpr bool lazy = true;
    static constexpr bool containment = true;
    static constexpr auto field = &GraphViewImpl::m_BlockViews;
    static constexpr auto old = &Storage::m_BlockViews;
    // The pending side holds child builders, not block views: doAddBlockViews moves each one into
    // a vector, and the children are created from them later.
    static constexpr auto pending = &BuilderImpl::m_BlockViews;
  };
  struct NetworkViews : elements::ManyContainment<NetworkViews> {
    using Element = NetworkView;
    static constexpr std::uint64_t index = 2;
    static constexpr auto slot = &Package::property_GraphView_NetworkViews;
    static constexpr auto opposite = &Package::property_NetworkView_GraphView;
    static constexpr bool lazy = true;
    static constexpr bool containment = true;
    static constexpr auto field = &GraphViewImpl::m_NetworkViews;
    static constexpr auto old = &Storage::m_NetworkViews;
    static constexpr auto pending = &BuilderImpl::m_NetworkViews;
  };
  // A single handle instead of a sequence, so this descriptor needs no element class, opposite or
  // containment flag.
  struct Graph : elements::PlainReference<Graph> {
    static constexpr std::uint64_t index = 3;
    static constexpr auto slot = &Package::property_GraphView_Graph;
    static constexpr auto field = &GraphViewImpl::m_Graph;
    static constexpr auto old = &Storage::m_Graph;
    static constexpr auto pending = &BuilderImpl::m_Graph;
  };
  // Block views are created, destroyed and restored before network views.
  using List = elements::PropertyList<BlockViews, NetworkViews, Graph>;
};
// Checked while compiling, from the address of the package member, so the package singleton is not
// built for it. A list that fails the check stops the build.
static_assert(elements::checks::agreesWithMetamodel<&elements::Package::class_GraphView, GraphViewImpl,
                                                    GraphViewImpl::Properties::List>);

// --- handle ---

vx::zero::meta::Class const& GraphView::metaClass() { return elements::package().class_GraphView; }

GraphView GraphView::create(vx::zero::Model const& model, boost::uuids::uuid const& uuid) {
  return elements::createElement<GraphView>(model, uuid);
}

void const* GraphView::Uuid() { return elements::identityToken<GraphView>(); }

// --- implementation ---

GraphViewImpl::GraphViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid) : Base(model, uuid) {}

// The base is the framework's own element class, hence frameworkBuilder(). The pending members of
// part are not read here: when this constructor ends, the graph is empty and both sequences are
// null.
GraphViewImpl::GraphViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid) : Base(part.frameworkBuilder(), uuid) {}

// Being const does not make this read-only: the first call may create the sequence, which is why
// the field is mutable, and the caller gets a pointer it can change the sequence through.
GraphViewImpl::BlockViewSequence* GraphViewImpl::getBlockViews() const { return Properties::BlockViews::get(*this); }
GraphViewImpl::BlockViewSequence* GraphViewImpl::getBlockViewsMutable() { return Properties::BlockViews::get(*this); }
bool GraphViewImpl::hasBlockViews() const { return Properties::BlockViews::has(*this); }
BlockView GraphViewImpl::createIntoBlockViews(BlockView::BuilderWrapper wrapper, boost::uuids::uuid const& uuid) {
  return Properties::BlockViews::createInto<BlockView>(*this, wrapper.builder(), uuid);
}

GraphViewImpl::NetworkViewSequence* GraphViewImpl::getNetworkViews() const {
  return Properties::NetworkViews::get(*this);
}
GraphViewImpl::NetworkViewSequence* GraphViewImpl::getNetworkViewsMutable() {
  return Properties::NetworkViews::get(*this);
}
bool GraphViewImpl::hasNetworkViews() const { return Properties::NetworkViews::has(*this); }
NetworkView GraphViewImpl::createIntoNetworkViews(NetworkView::BuilderWrapper wrapper, boost::uuids::uuid const& uuid) {
  return Properties::NetworkViews::createInto<NetworkView>(*this, wrapper.builder(), uuid);
}

syntax::Graph GraphViewImpl::getGraph() const { return Properties::Graph::get(*this); }
bool GraphViewImpl::hasGraph() const { return Properties::Graph::has(*this); }
void GraphViewImpl::basicSetGraph(syntax::Graph const& graph) { Properties::Graph::basicSet(*this, graph); }
void GraphViewImpl::setGraph(syntax::Graph const& graph) { Properties::Graph::set(*this, graph); }

// A handle holds a non-const element, so writable lifts the const that this member function puts
// on the object.
GraphView GraphViewImpl::This() const { return GraphView(&elements::writable(*this)); }

DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(GraphView, GraphViewImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(GraphViewImpl)

// --- builder ---

int GraphViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value) {
  return elements::builderSetOrAdd<Properties::List>(*this, property, value);
}

// Takes nested elements, which arrive as builders. BlockViews and NetworkViews can keep one as
// pending; Graph stores a plain handle and has no place for it.
int GraphViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child) {
  return elements::builderSetOrAdd<Properties::List>(*this, property, child);
}

GraphView::Builder::Builder(vx::zero::Model const& model) : GraphViewImpl::BuilderBase<Builder>(model) {}

GraphView::Builder::Builder() = default;

std::unique_ptr<vx::zero::ModelElement::Builder> createGraphViewBuilder(vx::zero::Model const& model) {
  return elements::makeBuilder<GraphView>(model);
}

// --- query terms ---

DRAVIK_VIEW_DEFINE_QUERY_TERMS(GraphView)

}  // namespace dravik::lang::view

// Used after the namespace has closed, so the class is named in full here.
DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::GraphView)
DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(dravik::lang::view, GraphView, createGraphViewCollection)
