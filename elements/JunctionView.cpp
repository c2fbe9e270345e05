// The element class JunctionView: the parts every element class shares.
#include "elements/JunctionView.h"

#include "elements/ElementClass.h"

namespace dravik::lang::view {

DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(JunctionView, SegmentEndViewImpl, class_JunctionView)
DRAVIK_VIEW_DEFINE_QUERY_TERMS(JunctionView)

}  // namespace dravik::lang::view

DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::JunctionView)
