// The element class BlockView: the parts every element class shares.
#include "elements/BlockView.h"

#include "elements/ElementClass.h"

namespace dravik::lang::view {

DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(BlockView, vx::zero::ModelElement::Impl, class_BlockView)

}  // namespace dravik::lang::view
