// The ten element classes together, with the element collections of each declared: the instances
// live in the source of each class.
#pragma once

#include "collections/internal/ElementCollections.h"
#include "elements/BlockView.h"
#include "elements/Connectible.h"
#include "elements/GraphView.h"
#include "elements/JunctionView.h"
#include "elements/NetworkView.h"
#include "elements/PortView.h"
#include "elements/SegmentEndView.h"
#include "elements/SegmentView.h"
#include "elements/Style.h"
#include "elements/TerminatorView.h"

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
