// The element class Connectible: the parts every element class shares.
#include "elements/Connectible.h"

#include "elements/ElementClass.h"

namespace dravik::lang::view {

DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(Connectible, vx::zero::ModelElement::Impl, class_Connectible)

}  // namespace dravik::lang::view
