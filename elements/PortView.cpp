// The element class PortView: its property table, accessors, element operations, builder, query
// terms, builder factory and element collections.
#include "elements/PortView.h"

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "elements/internal/ElementBoxing.h"
#include "elements/internal/ElementOperations.h"

namespace dravik::lang::view {

// Gives port views their three properties on top of what Connectible provides: the syntax port,
// the block view that contains them and the attached segment view. Accessors forward to one
// descriptor per property, and the builder searches the same descriptors through the list. The two
// plain references keep a current, an old and a pending value in the element, its Storage and its
// BuilderImpl, while the container link names no such members. With no collections to create, the
// constructors only pass on to the base.
struct PortViewImpl::Properties {
  using Package = elements::Package;

  struct Port : elements::PlainReference<Port> {
    // Numbering continues after Connectible: SegmentEndViewImpl adds nothing to it and has
    // highestIndex 1, so the first free index is 2. The last one here is 4, which gives the
    // builder a propertyCount of 5.
    static constexpr std::uint64_t index = 2;
    static constexpr auto slot = &Package::property_PortView_Port;
    static constexpr auto field = &PortViewImpl::m_Port;
    static constexpr auto old = &Storage::m_Port;
    static constexpr auto pending = &BuilderImpl::m_Port;
  };
  // Within Properties the name BlockView means this descriptor, so Container has to spell out
  // view::BlockView to reach the element class.
  struct BlockView : elements::ContainerLink<BlockView> {
    using Container = view::BlockView;
    static constexpr std::uint64_t index = 3;
    static constexpr auto slot = &Package::property_PortView_BlockView;
    static constexpr auto opposite = &Package::property_BlockView_PortViews;
  };
  // The template argument is this descriptor, not the element class of the same name, because the
  // struct's own name is already in scope in its base clause. Accessors outside Properties that
  // say SegmentView mean the handle.
  struct SegmentView : elements::PlainReference<SegmentView> {
    static constexpr std::uint64_t index = 4;
    static constexpr auto slot = &Package::property_PortView_SegmentView;
    static constexpr auto field = &PortViewImpl::m_SegmentView;
    static constexpr auto old = &Storage::m_SegmentView;
    static constexpr auto pending = &BuilderImpl::m_SegmentView;
  };
  using List = elements::PropertyList<Port, BlockView, SegmentView>;
};
// Only the properties that PortView itself adds are listed; Location is left to Connectible.
static_assert(elements::checks::agreesWithMetamodel<&elements::Package::class_PortView, PortViewImpl,
                                                    PortViewImpl::Properties::List>);

// --- handle ---

vx::zero::meta::Class const& PortView::metaClass() { return elements::package().class_PortView; }

PortView PortView::create(vx::zero::Model const& model, boost::uuids::uuid const& uuid) {
  return elements::createElement<PortView>(model, uuid);
}

void const* PortView::Uuid() { return elements::identityToken<PortView>(); }

// --- implementation ---

PortViewImpl::PortViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid) : Base(model, uuid) {}

// Hands Connectible its own part of the builder, from which Location is taken. m_Port and
// m_SegmentView are still empty when this returns, since their pending values are applied through
// the setters later.
PortViewImpl::PortViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid) : Base(part.backPart(), uuid) {}

syntax::Port PortViewImpl::getPort() const { return Properties::Port::get(*this); }
bool PortViewImpl::hasPort() const { return Properties::Port::has(*this); }
void PortViewImpl::basicSetPort(syntax::Port const& port) { Properties::Port::basicSet(*this, port); }
void PortViewImpl::setPort(syntax::Port const& port) { Properties::Port::set(*this, port); }

BlockView PortViewImpl::getBlockView() const { return Properties::BlockView::get(*this); }
bool PortViewImpl::hasBlockView() const { return Properties::BlockView::has(*this); }
void PortViewImpl::basicSetBlockView(BlockView const& blockView) { Properties::BlockView::basicSet(*this, blockView); }
void PortViewImpl::setBlockView(BlockView const& blockView) { Properties::BlockView::set(*this, blockView); }

SegmentView PortViewImpl::getSegmentView() const { return Properties::SegmentView::get(*this); }
bool PortViewImpl::hasSegmentView() const { return Properties::SegmentView::has(*this); }
void PortViewImpl::basicSetSegmentView(SegmentView const& segmentView) {
  Properties::SegmentView::basicSet(*this, segmentView);
}
void PortViewImpl::setSegmentView(SegmentView const& segmentView) { Properties::SegmentView::set(*this, segmentView); }

PortView PortViewImpl::This() const { return PortView(&elements::writable(*this)); }

DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(PortView, PortViewImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(PortViewImpl)

// --- builder ---

int PortViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, vx::zero::Value const& value) {
  // Port and SegmentView have pending members to receive a value. BlockView is in the list but has
  // none, so a builder cannot set the container this way.
  return elements::builderSetOrAdd<Properties::List>(*this, property, value);
}

int PortViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property, elements::ChildBuilder& child) {
  // No property in the list is a containment, and both pending members are handles, so PortView
  // has no place of its own to keep a child builder.
  return elements::builderSetOrAdd<Properties::List>(*this, property, child);
}

PortView::Builder::Builder(vx::zero::Model const& model) : PortViewImpl::BuilderBase<Builder>(model) {}

PortView::Builder::Builder() = default;

std::unique_ptr<vx::zero::ModelElement::Builder> createPortViewBuilder(vx::zero::Model const& model) {
  return elements::makeBuilder<PortView>(model);
}

// --- query terms ---

DRAVIK_VIEW_DEFINE_QUERY_TERMS(PortView)

}  // namespace dravik::lang::view

DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::PortView)
DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(dravik::lang::view, PortView, createPortViewCollection)
