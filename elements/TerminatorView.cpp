// The element class TerminatorView: its property table, accessors, element operations, builder,
// query terms, builder factory and element collections.
#include "elements/TerminatorView.h"

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "elements/internal/ElementBoxing.h"
#include "elements/internal/ElementOperations.h"

namespace dravik::lang::view {

// Adds a single reference, the segment view that ends here, to what a terminator view inherits
// from SegmentEndViewImpl. The one descriptor links the property to its field, its undo slot and
// its pending builder value, and the accessors and builder calls forward to it. Construction from
// a builder first hands the inherited part to the base class; the reference follows later through
// its setter. Inherited properties such as Location are not listed here.
struct TerminatorViewImpl::Properties {
  // No opposite: its inverse calls serve only a caller that names the property itself.
  struct SegmentView : elements::PlainReference<SegmentView> {
    // Indexes run through the whole class hierarchy, so the first property declared by this class
    // does not start at 1. The value must match the table and is also the class's highestIndex.
    static constexpr std::uint64_t index = 2;
    static constexpr auto slot = &elements::Package::property_TerminatorView_SegmentView;
    // The field is mutable, so the shared code can write to it even during a read from a const
    // element.
    static constexpr auto field = &TerminatorViewImpl::m_SegmentView;
    static constexpr auto old = &Storage::m_SegmentView;
    static constexpr auto pending = &BuilderImpl::m_SegmentView;
  };
  using List = elements::PropertyList<SegmentView>;
};
// The list must hold exactly the class's own properties, here one. PlainReference is the right
// kind as long as the table shows a single, non-composite element link whose opposite, if it has
// one, is not composite. The highestIndex of SegmentEndViewImpl must also equal that of the
// superclass in the table.
static_assert(elements::checks::agreesWithMetamodel<&elements::Package::class_TerminatorView, TerminatorViewImpl,
                                                    TerminatorViewImpl::Properties::List>);

// --- handle ---

vx::zero::meta::Class const& TerminatorView::metaClass() { return elements::package().class_TerminatorView; }

TerminatorView TerminatorView::create(vx::zero::Model const& model, boost::uuids::uuid const& uuid) {
  return elements::createElement<TerminatorView>(model, uuid);
}

void const* TerminatorView::Uuid() { return elements::identityToken<TerminatorView>(); }

// --- implementation ---

TerminatorViewImpl::TerminatorViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid)
    : Base(model, uuid) {}

// backPart gives the base class the builder part of its own level. The pending segment view is not
// read here, so m_SegmentView is still a default-constructed handle when this constructor returns.
TerminatorViewImpl::TerminatorViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid)
    : Base(part.backPart(), uuid) {}

// Inside Properties the name SegmentView means the descriptor, while the return type is the
// element handle; keep the qualification when editing.
SegmentView TerminatorViewImpl::getSegmentView() const { return Properties::SegmentView::get(*this); }
bool TerminatorViewImpl::hasSegmentView() const { return Properties::SegmentView::has(*this); }
void TerminatorViewImpl::basicSetSegmentView(SegmentView const& segmentView) {
  Properties::SegmentView::basicSet(*this, segmentView);
}
void TerminatorViewImpl::setSegmentView(SegmentView const& segmentView) {
  Properties::SegmentView::set(*this, segmentView);
}

// The implementation is const in here but the handle needs it writable, hence the conversion.
TerminatorView TerminatorViewImpl::This() const { return TerminatorView(&elements::writable(*this)); }

DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(TerminatorView, TerminatorViewImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(TerminatorViewImpl)

// --- builder ---

int TerminatorViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property,
                                                vx::zero::Value const& value) {
  // List covers the property that this class declares; Location, being inherited, has no
  // descriptor in it.
  return elements::builderSetOrAdd<Properties::List>(*this, property, value);
}

int TerminatorViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const& property,
                                                elements::ChildBuilder& child) {
  // The segment view is referenced and not contained, so the pending member is a handle to an
  // element and not a child builder.
  return elements::builderSetOrAdd<Properties::List>(*this, property, child);
}

TerminatorView::Builder::Builder(vx::zero::Model const& model) : TerminatorViewImpl::BuilderBase<Builder>(model) {}

TerminatorView::Builder::Builder() = default;

std::unique_ptr<vx::zero::ModelElement::Builder> createTerminatorViewBuilder(vx::zero::Model const& model) {
  // The returned builder belongs to the caller and is typed as the framework's base builder.
  return elements::makeBuilder<TerminatorView>(model);
}

// --- query terms ---

DRAVIK_VIEW_DEFINE_QUERY_TERMS(TerminatorView)

}  // namespace dravik::lang::view

// Has to stay at global scope, where the header declares the boxing, so the full class name is
// required.
DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::TerminatorView)
DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(dravik::lang::view, TerminatorView, createTerminatorViewCollection)
