// The element class TerminatorView: the parts every element class shares.
#include "elements/TerminatorView.h"

#include "elements/ElementClass.h"

namespace dravik::lang::view {

DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(TerminatorView, SegmentEndViewImpl, class_TerminatorView)
DRAVIK_VIEW_DEFINE_QUERY_TERMS(TerminatorView)

}  // namespace dravik::lang::view

DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::TerminatorView)
