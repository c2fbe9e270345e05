// The element class GraphView: the parts every element class shares.
#include "elements/GraphView.h"

#include "elements/ElementClass.h"

namespace dravik::lang::view {

DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(GraphView, vx::zero::ModelElement::Impl, class_GraphView)
DRAVIK_VIEW_DEFINE_QUERY_TERMS(GraphView)

}  // namespace dravik::lang::view

DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::GraphView)
