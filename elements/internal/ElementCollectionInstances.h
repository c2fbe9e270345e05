// The element collections of the ten element classes, declared as instances that live in the
// source of each class (the library's own sources need not instantiate them again).
#pragma once

#include "collections/internal/ElementCollections.h"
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
