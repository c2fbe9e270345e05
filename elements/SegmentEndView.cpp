// The element class SegmentEndView: the parts every element class shares.
#include "elements/SegmentEndView.h"

#include "elements/ElementClass.h"

namespace dravik::lang::view {

DRAVIK_VIEW_DEFINE_ELEMENT_BASICS(SegmentEndView, ConnectibleImpl, class_SegmentEndView)

}  // namespace dravik::lang::view
