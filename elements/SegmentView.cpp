// The element class SegmentView: the parts every element class shares.
#include "elements/SegmentView.h"

#include "elements/ElementClass.h"

namespace dravik::lang::view {

DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(SegmentView, vx::zero::ModelElement::Impl, class_SegmentView)
DRAVIK_VIEW_DEFINE_QUERY_TERMS(SegmentView)

}  // namespace dravik::lang::view

DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::SegmentView)
