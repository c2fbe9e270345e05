// The element class PortView: the parts every element class shares.
#include "elements/PortView.h"

#include "elements/ElementClass.h"

namespace dravik::lang::view {

DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(PortView, ConnectibleImpl, class_PortView)

}  // namespace dravik::lang::view
