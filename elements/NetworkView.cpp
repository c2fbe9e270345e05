// The element class NetworkView: the parts every element class shares.
#include "elements/NetworkView.h"

#include "elements/ElementClass.h"

namespace dravik::lang::view {

DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(NetworkView, vx::zero::ModelElement::Impl, class_NetworkView)
DRAVIK_VIEW_DEFINE_QUERY_TERMS(NetworkView)

}  // namespace dravik::lang::view

DRAVIK_VIEW_DEFINE_ELEMENT_BOXING(dravik::lang::view::NetworkView)
