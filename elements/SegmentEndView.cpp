// The abstract element class SegmentEndView: everything passes on to Connectible.
#include "elements/SegmentEndView.h"

#include "collections/ElementCollections.h"

namespace dravik::lang::view {

struct SegmentEndViewImpl::Properties {
  using List = elements::PropertyList<>;
};

vx::zero::meta::Class const& SegmentEndView::metaClass() { return elements::package().class_SegmentEndView; }

void const* SegmentEndView::Uuid() { return elements::identityToken<SegmentEndView>(); }

SegmentEndViewImpl::SegmentEndViewImpl(vx::zero::Model const& model, boost::uuids::uuid const& uuid)
    : Base(model, uuid) {}

SegmentEndViewImpl::SegmentEndViewImpl(BuilderImpl& part, boost::uuids::uuid const& uuid)
    : Base(part.backPart(), uuid) {}

SegmentEndView SegmentEndViewImpl::This() const { return SegmentEndView(&elements::writable(*this)); }

DRAVIK_VIEW_DEFINE_ELEMENT_OPERATIONS(SegmentEndView, SegmentEndViewImpl)
DRAVIK_VIEW_DEFINE_BUILDER_CHAIN_MEMBERS(SegmentEndViewImpl)

int SegmentEndViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const&, vx::zero::Value const&) { return -1; }

int SegmentEndViewImpl::BuilderImpl::doSetOrAdd(vx::zero::meta::Property const&, elements::ChildBuilder&) { return -1; }

SegmentEndView::Constrainables::Constrainables(vx::zero::query::AbstractQuery& query,
                                               vx::zero::meta::Class const& metaClass,
                                               vx::zero::query::SearchClassMatchMode mode)
    : Connectible::Constrainables(query, metaClass, mode) {}

SegmentEndView::Constrainables::Constrainables(
    std::pair<vx::zero::query::AbstractQuery&, vx::zero::query::SearchClassMatchMode const> const& queryAndMode)
    : Constrainables(queryAndMode.first, SegmentEndView::metaClass(), queryAndMode.second) {}

}  // namespace dravik::lang::view

DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::SegmentEndView)
