// The collections of the element classes' properties, declared as instances that live in the
// library (the library's own sources need not instantiate them again): the element collections of
// the ten classes, instantiated in the source of each class, and the primitive collections.
#pragma once

#include "collections/internal/ElementCollections.h"
#include "collections/internal/PrimitiveCollectionInstances.h"
#include "elements/ElementClasses.h"

DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(dravik::lang::view, BlockView)
DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(dravik::lang::view, Connectible)
DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(dravik::lang::view, GraphView)
DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(dravik::lang::view, JunctionView)
DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(dravik::lang::view, NetworkView)
DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(dravik::lang::view, PortView)
DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(dravik::lang::view, SegmentEndView)
DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(dravik::lang::view, SegmentView)
DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(dravik::lang::view, TerminatorView)
DRAVIK_VIEW_DECLARE_ELEMENT_COLLECTIONS(dravik::lang::view::style, Style)
