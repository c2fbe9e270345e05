// The element class Style: the parts every element class shares.
#include "elements/Style.h"

#include "elements/ElementClass.h"

namespace dravik::lang::view::style {

DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(Style, vx::zero::ModelElement::Impl, class_Style)

}  // namespace dravik::lang::view::style
