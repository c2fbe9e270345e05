// The abstract element class SegmentEndView: everything passes on to Connectible; its element
// collections live here.
#include "elements/SegmentEndView.h"

#include "elements/internal/DescriptorChecks.h"
#include "elements/ElementClasses.h"
#include "elements/internal/ElementCollectionInstances.h"
#include "elements/internal/ElementBoxing.h"
#include "elements/internal/ElementOperations.h"

namespace dravik::lang::view {

// Fits the abstract segment end into the shared element machinery without adding a property, so
// the list is empty and construction goes straight on to Connectible. The handle offers metaClass
// and Uuid but neither create nor a Builder; elements are made through the concrete classes
// derived from it.
struct SegmentEndViewImpl::Properties {
  using List = elements::PropertyList<>;
};
static_assert(elements::checks::agreesWithMetamodel<&elements::Package::class_SegmentEndView, SegmentEndViewImpl,
                                                    SegmentEndViewImpl::Properties::List>);

vx::zero::meta::Class const& SegmentEndView::metaClass() { return elements::package().class_SegmentEndView; }

void const* SegmentEndView::Uuid() { return elements::identityToken<SegmentEndView>(); }

SegmentEndViewImpl::SegmentEndViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid)
    : Base(model, uuid) {}

// Steps back one link in the chain of builder parts, so that Connectible receives the part holding
// its own pending values.
SegmentEndViewImpl::SegmentEndViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid)
    : Base(part.backPart(), uuid) {}

SegmentEndView SegmentEndViewImpl::This() const { return SegmentEndView(&elements::writable(*this)); }

DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(SegmentEndView, SegmentEndViewImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(SegmentEndViewImpl)

int SegmentEndViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const&, vx::zero::Value const&) { return -1; }

// Like the overload for values, answers -1 because this class has no property to match. The child
// is left untouched and can still be offered elsewhere.
int SegmentEndViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const&, elements::ChildBuilder&) { return -1; }

DRAVIK_VIEW_DEFINE_QUERY_TERMS(SegmentEndView)

}  // namespace dravik::lang::view

DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::SegmentEndView)
DRAVIK_VIEW_DEFINE_ELEMENT_COLLECTIONS(dravik::lang::view, SegmentEndView, createSegmentEndViewCollection)
